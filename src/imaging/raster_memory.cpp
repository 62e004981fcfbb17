#include "imaging/raster_memory.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tovra {

namespace {

constexpr qsizetype huge_page = qsizetype(2) << 20;

void release(void* memory) {
  std::free(memory);
}

}  // namespace

QImage new_raster(int width, int height, QImage::Format format) {
  const QImage probe(1, 1, format);
  const qsizetype bytes_per_line = ((qsizetype(width) * probe.depth() + 31) / 32) * 4;
  const qsizetype size = bytes_per_line * height;
  if (width <= 0 || height <= 0 || size < 4 * huge_page) return QImage(width, height, format);
  const qsizetype rounded = (size + huge_page - 1) / huge_page * huge_page;
  void* memory = std::aligned_alloc(size_t(huge_page), size_t(rounded));
  if (!memory) return {};
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(memory, size_t(rounded), MADV_HUGEPAGE);
#endif
  return QImage(static_cast<uchar*>(memory), width, height, bytes_per_line, format, release, memory);
}

}  // namespace tovra
