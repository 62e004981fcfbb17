/*
 * Gives large rasters memory aligned to 2 MiB and reuses it, since fresh pages are costly to get.
 * new_raster takes a fitting spare block or allocates one, and the QImage hands it back through
 * release when its last copy goes. A mutex guards the spares, so rasters may be made and dropped
 * on different threads.
 */
#include "imaging/raster_memory.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tovra {

namespace {

constexpr qsizetype huge_page = qsizetype(2) << 20;
// At most this much memory waits for a raster to come.
constexpr qsizetype spare_limit = qsizetype(192) << 20;
constexpr size_t spare_count = 4;

struct Block {
  void* memory;
  qsizetype size;
};

class Spares {
 public:
  static Spares& instance() {
    static Spares* spares = new Spares;  // never destroyed: rasters may be let go at exit
    return *spares;
  }
  // A kept block of at least `size` bytes and not much more, or none (null memory).
  Block take(qsizetype size) {
    const std::lock_guard lock(mutex_);
    auto best = blocks_.end();
    // Picks the smallest block that fits with at most an eighth to spare: a request for 64 MiB
    // accepts up to 72 MiB.
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
      if (it->size >= size && it->size <= size + size / 8 && (best == blocks_.end() || it->size < best->size))
        best = it;
    if (best == blocks_.end()) return {nullptr, 0};
    const Block block = *best;
    bytes_ -= block.size;
    blocks_.erase(best);
    return block;
  }
  void give(Block block) {
    {
      const std::lock_guard lock(mutex_);
      if (bytes_ + block.size <= spare_limit && blocks_.size() < spare_count) {
        blocks_.push_back(block);
        bytes_ += block.size;
        return;
      }
    }
    // A block over either limit is freed here, after the lock is gone.
    std::free(block.memory);
  }
  void clear() {
    std::vector<Block> blocks;
    {
      const std::lock_guard lock(mutex_);
      blocks.swap(blocks_);
      bytes_ = 0;
    }
    for (const Block& block : blocks) std::free(block.memory);
  }
  qint64 bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Block> blocks_;
  qsizetype bytes_ = 0;
};

void release(void* info) {
  auto* block = static_cast<Block*>(info);
  Spares::instance().give(*block);
  delete block;
}

}  // namespace

QImage new_raster(int width, int height, QImage::Format format) {
  const QImage probe(1, 1, format);
  // Lines are padded to whole 32-bit words: 5 pixels of 24 bits make 120 bits, hence 16 bytes.
  const qsizetype bytes_per_line = ((qsizetype(width) * probe.depth() + 31) / 32) * 4;
  const qsizetype size = bytes_per_line * height;
  // Rasters under 8 MiB, and sizes that are not positive, are left to QImage's own allocation.
  if (width <= 0 || height <= 0 || size < 4 * huge_page) return QImage(width, height, format);
  // aligned_alloc wants a multiple of the alignment, so 9 MiB becomes 10 MiB.
  const qsizetype rounded = (size + huge_page - 1) / huge_page * huge_page;
  Block block = Spares::instance().take(rounded);
  if (!block.memory) {
    void* memory = std::aligned_alloc(size_t(huge_page), size_t(rounded));
    if (!memory) {
      // The spare blocks may be what keeps the memory from being had.
      Spares::instance().clear();
      memory = std::aligned_alloc(size_t(huge_page), size_t(rounded));
    }
    // The caller gets a null image when memory is still short after the spares were freed.
    if (!memory) return {};
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(memory, size_t(rounded), MADV_HUGEPAGE);
#endif
    block = {memory, rounded};
  }
  // Keeps the block's real size, which may exceed `rounded`, so that the count of spare bytes
  // stays right. The pixels are not cleared and may hold an earlier raster's.
  auto* info = new Block(block);
  return QImage(static_cast<uchar*>(block.memory), width, height, bytes_per_line, format, release, info);
}

void release_spare_raster_memory() {
  Spares::instance().clear();
}

qint64 spare_raster_memory() {
  return Spares::instance().bytes();
}

}  // namespace tovra
