#pragma once
// Bounds-checked little-endian reading of metafile records.  Every read names its offset and
// throws PictureError when it would fall outside the bytes, so that no parser reads beyond a
// record or trusts a size it has not checked.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "imaging/picture_limits.h"

namespace tovra {

class ByteView {
 public:
  ByteView() = default;
  ByteView(const char* data, qsizetype size) : data_(data), size_(size) {}
  explicit ByteView(const QByteArray& bytes) : data_(bytes.constData()), size_(bytes.size()) {}

  qsizetype size() const { return size_; }
  const char* data() const { return data_; }
  bool has(qsizetype offset, qsizetype count) const {
    return offset >= 0 && count >= 0 && offset <= size_ && count <= size_ - offset;
  }

  uint8_t u8(qsizetype offset) const { return uint8_t(*at(offset, 1)); }
  uint16_t u16(qsizetype offset) const {
    const auto* p = reinterpret_cast<const uint8_t*>(at(offset, 2));
    return uint16_t(p[0] | (p[1] << 8));
  }
  int16_t i16(qsizetype offset) const { return int16_t(u16(offset)); }
  uint32_t u32(qsizetype offset) const {
    const auto* p = reinterpret_cast<const uint8_t*>(at(offset, 4));
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }
  int32_t i32(qsizetype offset) const { return int32_t(u32(offset)); }

  // The `count` bytes from `offset`, checked.
  ByteView sub(qsizetype offset, qsizetype count) const { return ByteView(at(offset, count), count); }
  ByteView from(qsizetype offset) const { return sub(offset, size_ - offset); }

 private:
  const char* at(qsizetype offset, qsizetype count) const {
    if (!has(offset, count)) throw PictureError("a record is shorter than its contents");
    return data_ + offset;
  }

  const char* data_ = nullptr;
  qsizetype size_ = 0;
};

}  // namespace tovra
