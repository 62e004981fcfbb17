#include "codecs/fits_worker.h"

#include <sys/resource.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <new>

#include "codecs/fits_worker_reply.h"
#include "codecs/load_stop.h"
#include "codecs/sanitizer_reports.h"
#include "imaging/huge_pages.h"
#include "imaging/picture_limits.h"

namespace tovra {

namespace {

QMutex decoder_mutex;
FitsDecoder decoder_settings;

// The decoder beside the running program (the build folder, a portable copy, and the links that
// the build puts beside its tests, benchmarks and fuzz targets), else the one of the install's
// libexec/tovra/.  Nowhere else: a program copied away from both finds none, and says so, rather
// than run whatever lies at a path it was built with.  The program's folder is read from
// /proc/self/exe, so that programs without a QCoreApplication (fuzz targets) find it too.
QString decoder_program() {
  const QString folder = QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).absolutePath();
  const QString beside = folder + "/tovra-fits-decoder";
  if (QFileInfo(beside).isExecutable()) return beside;
  const QString installed =
      QDir::cleanPath(folder + "/" + QStringLiteral(TOVRA_INSTALLED_DECODER) + "/tovra-fits-decoder");
  if (QFileInfo(installed).isExecutable()) return installed;
  return beside;
}

[[noreturn]] void unreadable(const QString& why) {
  throw PictureError(("the FITS file's compressed image could not be read: " + why).toStdString());
}

// Address space for the decoder: the file (and the copy padded to whole blocks), the largest
// picture's samples, and room for the program, its libraries and cfitsio's tile buffers.
rlim_t address_space(qint64 file_bytes) {
  return rlim_t(2 * file_bytes + max_picture_pixels * 8 + (qint64(512) << 20));
}

void limit_child(QProcess& process, qint64 file_bytes, int cpu_seconds) {
  const rlim_t memory = address_space(file_bytes), cpu = rlim_t(cpu_seconds);
  process.setChildProcessModifier([memory, cpu] {
    const rlimit no_core{0, 0}, cpu_limit{cpu, cpu + 5};
    setrlimit(RLIMIT_CORE, &no_core);
    setrlimit(RLIMIT_CPU, &cpu_limit);
    // AddressSanitizer reserves terabytes of address space for itself; its allocator is held to
    // the same bound instead (below).
    if (!sanitizer_build) {
      const rlimit memory_limit{memory, memory};
      setrlimit(RLIMIT_AS, &memory_limit);
    }
  });
  if (sanitizer_build) {
    QProcessEnvironment environment = process.processEnvironment();
    const QString options = environment.value("ASAN_OPTIONS");
    environment.insert(
        "ASAN_OPTIONS",
        options + (options.isEmpty() ? "" : ":") +
            QString("allocator_may_return_null=1:hard_rss_limit_mb=%1").arg(qint64(memory >> 20)));
    process.setProcessEnvironment(environment);
  }
}

// Why the decoder that ran as `process` gave no reply, in the user's words.
QString failure(const QProcess& process, const FitsDecoder& decoder) {
  if (process.exitStatus() == QProcess::NormalExit)
    return QString("its decoder failed (exit code %1)").arg(process.exitCode());
  if (process.exitCode() == SIGXCPU)
    return QString("its decoder took more than %1 s of processor time").arg(decoder.cpu_seconds);
  return QString("its decoder crashed (signal %1)").arg(process.exitCode());
}

// How long one wait for the decoder lasts before it looks whether the load was given up.
constexpr qint64 wait_slice_ms = 100;

// Stops the decoder of a load that was given up; its file is dropped with the load.
void stop_if_given_up(QProcess& process) {
  if (!load_stopped()) return;
  process.kill();
  process.waitForFinished(-1);
  throw PictureError("loading was given up");
}

// The next wait: a slice, or what is left of the deadline when that is less.
int slice(const QDeadlineTimer& deadline) {
  if (deadline.isForever()) return int(wait_slice_ms);
  return int(std::min(wait_slice_ms, std::max<qint64>(0, deadline.remainingTime())));
}

// Waits until `process` has output to read: false when it ends first or the deadline passes.
bool wait_for_output(QProcess& process, const QDeadlineTimer& deadline) {
  for (;;) {
    stop_if_given_up(process);
    if (process.waitForReadyRead(slice(deadline)) || process.bytesAvailable() > 0) return true;
    if (process.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
  }
}

// Waits until `process` has ended: false when the deadline passes first.
bool wait_for_end(QProcess& process, const QDeadlineTimer& deadline) {
  while (process.state() != QProcess::NotRunning) {
    stop_if_given_up(process);
    // waitForFinished answers false for a process that has already ended.
    if (!process.waitForFinished(slice(deadline)) && deadline.hasExpired())
      return process.state() == QProcess::NotRunning;
  }
  return true;
}

// Reads `want` bytes of `process`'s output into `reply` from `got` on, as they come; false when
// the output ends first or the deadline passes.
bool read_into(QProcess& process, QByteArray& reply, qint64& got, qint64 want,
               const QDeadlineTimer& deadline) {
  while (got < want) {
    if (process.bytesAvailable() == 0 && !wait_for_output(process, deadline)) return false;
    const qint64 read = process.read(reply.data() + got, want - got);
    if (read < 0) return false;
    got += read;
  }
  return true;
}

// The decoder's reply, read into memory of its final size as it comes: the largest take no more
// memory than their samples.  What comes short is for read_fits_reply to refuse.
QByteArray read_reply(QProcess& process, const QDeadlineTimer& deadline) {
  QByteArray reply(fits_reply_header_bytes, Qt::Uninitialized);
  qint64 got = 0;
  if (!read_into(process, reply, got, reply.size(), deadline)) return reply.left(got);
  const qint64 size = fits_reply_size(reply.constData());
  if (size < 0) return reply;
  try {
    QByteArray whole(size, Qt::Uninitialized);
    advise_huge_pages(whole.data(), whole.size());
    std::memcpy(whole.data(), reply.constData(), size_t(got));
    reply = whole;
  } catch (const std::bad_alloc&) {
    throw PictureError("not enough memory for the picture's data");
  }
  if (!read_into(process, reply, got, size, deadline)) return reply.left(got);
  return reply;
}

}  // namespace

FitsDecoder fits_decoder() {
  QMutexLocker lock(&decoder_mutex);
  return decoder_settings;
}

void set_fits_decoder(const FitsDecoder& decoder) {
  QMutexLocker lock(&decoder_mutex);
  decoder_settings = decoder;
}

std::unique_ptr<PictureData> decode_fits_in_worker(const QByteArray& bytes) {
  const FitsDecoder decoder = fits_decoder();
  QProcess process;
  process.setProgram(decoder.program.isEmpty() ? decoder_program() : decoder.program);
  process.setArguments(decoder.arguments);
  if (!sanitizer_build) process.setStandardErrorFile(QProcess::nullDevice());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(fits_decoder_input_variable, QString::number(bytes.size()));
  process.setProcessEnvironment(environment);
  limit_child(process, bytes.size(), decoder.cpu_seconds);
  const QDeadlineTimer deadline(decoder.timeout_ms);
  process.start();
  if (!process.waitForStarted(int(deadline.remainingTime())))
    unreadable(
        QString("its decoder %1 could not be started (%2)").arg(process.program(), process.errorString()));
  process.write(bytes);
  process.closeWriteChannel();
  const QByteArray reply = read_reply(process, deadline);
  if (!wait_for_end(process, deadline)) {
    process.kill();
    process.waitForFinished(-1);
    unreadable(QString("its decoder did not finish within %1 s").arg(decoder.timeout_ms / 1000.0));
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    stop_on_own_fault(process.readAllStandardError());
    unreadable(failure(process, decoder));
  }
  return read_fits_reply(reply);
}

}  // namespace tovra
