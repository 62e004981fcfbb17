// tovra-fits-decoder: reads a FITS file on its standard input, decodes its image as the program
// does in-process, and writes the picture data or the reason for a refusal on its standard output
// (codecs/fits_worker_reply.h).  The program runs it for files with a tile-compressed image, held
// to limits of memory and time (codecs/fits_worker.cpp): whatever cfitsio does with a damaged
// file ends here.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <new>

#include "codecs/fits_codec.h"
#include "codecs/fits_worker_reply.h"
#include "imaging/picture_limits.h"

namespace {

[[noreturn]] void too_much(qint64 most) {
  throw tovra::PictureError(
      QString("the FITS decoder's input holds more than the %1 bytes it expected").arg(most).toStdString());
}

// The most the input may hold: the size the program announces, that of a regular file, or else
// the cap for input of unknown length.
qint64 expected_input() {
  bool ok = false;
  const qint64 announced = qEnvironmentVariable(tovra::fits_decoder_input_variable).toLongLong(&ok);
  if (ok && announced >= 0) return announced;
  struct stat status = {};
  if (fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) return status.st_size;
  return tovra::fits_decoder_input_cap;
}

// Standard input up to its end, at most `most` bytes; one byte beyond tells input that is too
// long, which is refused before memory fills.
QByteArray read_input(qint64 most) {
  QByteArray bytes(qsizetype(std::min<qint64>(most + 1, qint64(1) << 20)), Qt::Uninitialized);
  qsizetype size = 0;
  for (;;) {
    if (size == bytes.size()) bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, most + 1)));
    const ssize_t got = read(STDIN_FILENO, bytes.data() + size, size_t(bytes.size() - size));
    if (got == 0) {
      bytes.truncate(size);
      return bytes;
    }
    if (got < 0) throw tovra::PictureError("the FITS decoder could not read the file's bytes");
    size += got;
    if (size > most) too_much(most);
  }
}

}  // namespace

int main() {
#ifdef F_SETPIPE_SZ
  // Larger pipes move a picture of a hundred megabytes in fewer turns of both processes.
  fcntl(STDIN_FILENO, F_SETPIPE_SZ, 1 << 20);
  fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  try {
    const std::unique_ptr<tovra::PictureData> data =
        tovra::decode_fits_in_process(read_input(expected_input()));
    return tovra::write_fits_reply(*data, stdout) ? 0 : 1;
  } catch (const tovra::PictureError& e) {
    tovra::write_fits_refusal(e.what(), stdout);
  } catch (const std::bad_alloc&) {
    tovra::write_fits_refusal("the FITS file's compressed image needs more memory than a picture may take",
                              stdout);
  }
  return 0;
}
