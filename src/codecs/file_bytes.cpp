#include "codecs/file_bytes.h"

#include <QFile>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

#include "imaging/huge_pages.h"
#include "imaging/picture_limits.h"

#if defined(__linux__)
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#define TOVRA_MAP_FILES 1
#endif

namespace tovra {

namespace {

[[noreturn]] void fail(const char* what, const QString& path, const QFile& file) {
  throw PictureError(QString("%1 the image file %2: %3").arg(what, path, file.errorString()).toStdString());
}

// Anything that cannot be mapped is read as it comes: a regular file in one piece into memory
// given huge pages, anything else as it comes.
QByteArray read_whole(QFile& file, const QString& path) {
  const qint64 size = file.size();
  if (file.isSequential() || size <= 0) {
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) fail("Cannot read", path, file);
    return bytes;
  }
  QByteArray bytes;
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
  if (!file.open(QIODevice::ReadOnly)) fail("Cannot open", path, file);
  FileBytes mapped = map_file(file);
  if (mapped.mapping) return mapped;
  return {read_whole(file, path), nullptr};
}

}  // namespace tovra
