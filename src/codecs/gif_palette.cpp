// Grey frames index their grey levels directly; colour frames keep up to 256 colours exactly and are
// otherwise reduced by giflib's median cut, whose palette is then refined (see median_cut).

#include "codecs/gif_palette.h"

#include <gif_lib.h>

#include <array>
#include <new>
#include <optional>
#include <unordered_map>

namespace tovra::gif_palette {

namespace {

const QRgb* row(const QImage& frame, int y) {
  return reinterpret_cast<const QRgb*>(frame.constScanLine(y));
}

bool is_grey(const QImage& frame) {
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    for (int x = 0; x < frame.width(); ++x) {
      if (qRed(p[x]) != qGreen(p[x]) || qGreen(p[x]) != qBlue(p[x])) return false;
    }
  }
  return true;
}

// A GIF colour table holds a power of two of colours, at least two.
void pad_to_power_of_two(QList<QRgb>& colours) {
  qsizetype size = 2;
  while (size < colours.size()) size *= 2;
  colours.resize(size, qRgb(0, 0, 0));
}

IndexedFrame grey_levels(const QImage& frame) {
  IndexedFrame indexed;
  indexed.indices.reserve(size_t(frame.width()) * frame.height());
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    for (int x = 0; x < frame.width(); ++x) indexed.indices.push_back(qRed(p[x]));
  }
  return indexed;
}

// The frame in its own colours, or nothing when it has more than 256; gives up at the 257th colour, so
// a photograph costs only its first few rows.
std::optional<IndexedFrame> exact_colours(const QImage& frame) {
  IndexedFrame indexed;
  indexed.indices.reserve(size_t(frame.width()) * frame.height());
  std::unordered_map<QRgb, unsigned char> index_of;
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb colour = p[x] | 0xff000000u;
      auto [it, added] = index_of.try_emplace(colour, static_cast<unsigned char>(index_of.size()));
      if (added && index_of.size() > 256) return std::nullopt;
      if (added) indexed.colours.push_back(colour);
      indexed.indices.push_back(it->second);
    }
  }
  pad_to_power_of_two(indexed.colours);
  return indexed;
}

// giflib's median cut groups colours by their top 5 bits a channel and gives each group the mean of
// those truncated values, which darkens every colour by up to 7 levels; each palette entry is
// replaced here by the true mean of the pixels that use it.
IndexedFrame median_cut(const QImage& frame) {
  const size_t count = size_t(frame.width()) * frame.height();
  std::vector<GifByteType> red(count), green(count), blue(count);
  IndexedFrame indexed;
  indexed.indices.resize(count);
  size_t i = 0;
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    for (int x = 0; x < frame.width(); ++x, ++i) {
      red[i] = qRed(p[x]), green[i] = qGreen(p[x]), blue[i] = qBlue(p[x]);
    }
  }
  int size = 256;
  std::array<GifColorType, 256> map{};
  if (GifQuantizeBuffer(frame.width(), frame.height(), &size, red.data(), green.data(), blue.data(),
                        indexed.indices.data(), map.data()) == GIF_ERROR) {
    throw std::bad_alloc();
  }
  std::array<std::array<quint64, 4>, 256> sums{};  // red, green, blue, pixels
  for (size_t i = 0; i < count; ++i) {
    auto& sum = sums[indexed.indices[i]];
    sum[0] += red[i], sum[1] += green[i], sum[2] += blue[i], ++sum[3];
  }
  for (int k = 0; k < 256; ++k) {
    const auto& s = sums[k];
    const auto mean = [&](int c) { return int((s[c] + s[3] / 2) / s[3]); };
    indexed.colours.push_back(s[3] ? qRgb(mean(0), mean(1), mean(2))
                                   : qRgb(map[k].Red, map[k].Green, map[k].Blue));
  }
  return indexed;
}

}  // namespace

IndexedFrame index_frame(const QImage& frame) {
  if (is_grey(frame)) return grey_levels(frame);
  if (auto exact = exact_colours(frame)) return std::move(*exact);
  return median_cut(frame);
}

}  // namespace tovra::gif_palette
