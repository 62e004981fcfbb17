/*
 * Keeps a process-wide count of the bytes held by decoded pictures and refuses a reservation that
 * would take it past the budget. A successful reservation raises the count and returns a token;
 * when the token's last copy goes, the count falls again.
 */
#include "codecs/decoded_memory.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "imaging/picture_limits.h"

namespace tovra {

namespace {

std::atomic<qint64> budget{0};  // 0: not set, half the physical memory
std::atomic<qint64> held{0};
std::mutex reserving;

qint64 physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  // When the system does not tell, 8 GB is assumed, which makes the default budget 4 GB.
  return pages > 0 && page > 0 ? qint64(pages) * page : qint64(8) << 30;
}

// Gives its bytes back to the budget when the last picture holding it goes.
class Reservation {
 public:
  explicit Reservation(qint64 bytes) : bytes_(bytes) { held += bytes; }
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  ~Reservation() { held -= bytes_; }

 private:
  qint64 bytes_;
};

}  // namespace

qint64 decoded_memory_budget() {
  const qint64 set = budget;
  return set > 0 ? set : physical_memory() / 2;
}

void set_decoded_memory_budget(qint64 bytes) {
  budget = bytes;
}

qint64 decoded_memory_held() {
  return held;
}

std::shared_ptr<const void> reserve_decoded_memory(qint64 bytes, const QString& path) {
  // The check and the addition must be one step, or two loads could both claim the same remaining
  // space. Releases skip the lock because they only lower the count.
  const std::lock_guard lock(reserving);
  const qint64 limit = decoded_memory_budget();
  if (held + bytes > limit)
    throw PictureError(QString("%1 cannot be loaded: its decompressed image (%2 MB) and those of the "
                               "compressed images already loaded would take more than %3 MB, half "
                               "of this machine's memory. Remove some images from the set first.")
                           .arg(path)
                           .arg(bytes >> 20)
                           .arg(limit >> 20)
                           .toStdString());
  return std::make_shared<Reservation>(bytes);
}

}  // namespace tovra
