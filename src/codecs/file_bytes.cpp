#include "codecs/file_bytes.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>

#include "codecs/load_stop.h"
#include "imaging/huge_pages.h"
#include "imaging/picture_limits.h"

#if defined(__linux__)
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define TOVRA_MAP_FILES 1
#endif

namespace tovra {

namespace {

// The most that is read into memory from a file that cannot be mapped: the largest picture at
// 8 bytes a sample, with room for its headers.
constexpr qint64 max_read_bytes = (max_picture_pixels << 3) + (qint64(1) << 24);

[[noreturn]] void fail(const char* what, const QString& path, const QFile& file) {
  throw PictureError(QString("%1 the image file %2: %3").arg(what, path, file.errorString()).toStdString());
}

[[noreturn]] void too_large(const QString& path) {
  throw PictureError(QString("%1 is larger than the %2 MB that can be read into memory")
                         .arg(path)
                         .arg(max_read_bytes >> 20)
                         .toStdString());
}

// Anything that cannot be mapped is read into memory, at most max_read_bytes of it: in one piece
// given huge pages when its size is known, otherwise as it comes (files of the system's own
// folders announce a size of 0).  A load given up stops the reading.
QByteArray read_whole(QFile& file, const QString& path) {
  const qint64 size = file.size();
  if (size > max_read_bytes) too_large(path);
  QByteArray bytes;
  if (file.isSequential() || size <= 0) {
    constexpr qint64 piece = qint64(1) << 20;
    for (;;) {
      if (load_stopped()) throw PictureError(QString("Reading %1 was given up").arg(path).toStdString());
      // One byte beyond the limit tells a file that is too large.
      const qsizetype had = bytes.size();
      const qint64 want = std::min(piece, max_read_bytes + 1 - had);
      bytes.resize(had + qsizetype(want));
      const qint64 got = file.read(bytes.data() + had, want);
      if (got < 0) fail("Cannot read", path, file);
      bytes.resize(had + qsizetype(got));
      if (got == 0) break;
      if (bytes.size() > max_read_bytes) too_large(path);
    }
    return bytes;
  }
  try {
    bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
  } catch (const std::bad_alloc&) {
    throw PictureError(QString("Not enough memory to read the image file %1").arg(path).toStdString());
  }
  advise_huge_pages(bytes.data(), bytes.size());
  qint64 done = 0;
  while (done < size) {
    const qint64 got = file.read(bytes.data() + done, size - done);
    if (got < 0) fail("Cannot read", path, file);
    if (got == 0) break;  // the file became shorter while it was read
    done += got;
  }
  bytes.truncate(qsizetype(done));
  return bytes;
}

#ifdef TOVRA_MAP_FILES

// The mapped files, for the bus-error handler: a fixed table that it reads without locks.  A
// slot is in use while `begin` is not 0.
struct Region {
  std::atomic<bool> taken{false};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
};
constexpr int region_count = 4096;
Region regions[region_count];
std::uintptr_t page_size = 4096;
struct sigaction previous_action;

// Reading a page of a mapped file beyond its end (the file was cut short after it was mapped)
// raises SIGBUS.  The rest of that mapping is replaced by zero pages and the read is made again;
// a bus error anywhere else goes to whatever handled it before.
void on_bus_error(int, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Region& r : regions) {
    const std::uintptr_t begin = r.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = r.end.load(std::memory_order_acquire);
    if (begin == 0 || address < begin || address >= end) continue;
    const std::uintptr_t page = address & ~(page_size - 1);
    if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
             -1, 0) != MAP_FAILED)
      return;
  }
  sigaction(SIGBUS, &previous_action, nullptr);
}

void install_bus_error_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    page_size = std::uintptr_t(sysconf(_SC_PAGESIZE));
    struct sigaction action = {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous_action);
  });
}

int take_region(std::uintptr_t begin, std::uintptr_t end) {
  for (int i = 0; i < region_count; ++i) {
    bool expected = false;
    if (!regions[i].taken.compare_exchange_strong(expected, true)) continue;
    regions[i].end.store(end, std::memory_order_release);
    regions[i].begin.store(begin, std::memory_order_release);
    return i;
  }
  return -1;
}

class Mapping {
 public:
  Mapping(void* address, size_t length, int region) : address_(address), length_(length), region_(region) {}
  ~Mapping() {
    regions[region_].begin.store(0, std::memory_order_release);
    regions[region_].end.store(0, std::memory_order_release);
    munmap(address_, length_);
    regions[region_].taken.store(false);
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  void release_pages() const { madvise(address_, length_, MADV_DONTNEED); }

 private:
  void* address_;
  size_t length_;
  int region_;
};

// The mapping of the open `file`, or nothing when it cannot be mapped.
FileBytes map_file(QFile& file) {
  const qint64 size = file.size();
  if (file.isSequential() || size <= 0 || size > qint64(std::numeric_limits<qsizetype>::max()) ||
      file.handle() < 0)
    return {};
  install_bus_error_handler();
  void* address = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, file.handle(), 0);
  if (address == MAP_FAILED) return {};
  const auto begin = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t length = (std::uintptr_t(size) + page_size - 1) & ~(page_size - 1);
  const int region = take_region(begin, begin + length);
  if (region < 0) {
    munmap(address, size_t(size));
    return {};
  }
  auto mapping = std::make_shared<const Mapping>(address, size_t(length), region);
  return {QByteArray::fromRawData(static_cast<const char*>(address), qsizetype(size)), std::move(mapping)};
}

#else

FileBytes map_file(QFile&) {
  return {};
}

#endif

}  // namespace

void FileBytes::release_pages() const {
#ifdef TOVRA_MAP_FILES
  if (mapping) static_cast<const Mapping*>(mapping.get())->release_pages();
#endif
}

bool FileBytes::holds(const void* pointer) const {
  const auto* p = static_cast<const char*>(pointer);
  return p >= bytes.constData() && p < bytes.constData() + bytes.size();
}

FileBytes read_file_bytes(const QString& path) {
  QFile file(path);
#ifdef TOVRA_MAP_FILES
  // Opened without waiting: opening a FIFO for reading would otherwise wait for a writer that may
  // never come, and a load that waits there cannot be given up.  What the name leads to must be
  // a regular file: a FIFO, a device (/dev/zero never ends) or a folder is refused by name.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw PictureError(QString("Cannot open the image file %1: %2")
                           .arg(path, QString::fromLocal8Bit(strerror(errno)))
                           .toStdString());
  }
  struct stat status = {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    throw PictureError(
        QString("%1 is not a regular file, so it is not read as a picture").arg(path).toStdString());
  }
  // Reads wait for the disk as usual from here on.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    fail("Cannot open", path, file);
  }
#else
  if (!file.open(QIODevice::ReadOnly)) fail("Cannot open", path, file);
#endif
  FileBytes mapped = map_file(file);
  if (mapped.mapping) return mapped;
  return {read_whole(file, path), nullptr};
}

}  // namespace tovra
