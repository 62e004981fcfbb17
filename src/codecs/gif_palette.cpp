// Grey frames index their grey levels directly; colour frames keep up to 256 colours exactly and are
// otherwise reduced by giflib's median cut, whose palette is then refined (see median_cut).

#include "codecs/gif_palette.h"

#include <gif_lib.h>

#include <array>
#include <climits>
#include <new>
#include <optional>
#include <unordered_map>

namespace tovra::gif_palette {

namespace {

const QRgb* row(const QImage& frame, int y) {
  return reinterpret_cast<const QRgb*>(frame.constScanLine(y));
}

bool is_grey(const QImage& frame) {
  const int width = frame.width();
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    for (int x = 0; x < width; ++x) {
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
  const int width = frame.width();
  indexed.indices.resize(size_t(width) * frame.height());
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    unsigned char* out = indexed.indices.data() + size_t(y) * width;
    for (int x = 0; x < width; ++x) out[x] = qRed(p[x]);
  }
  return indexed;
}

// The frame in its own colours, or nothing when it has more than 256; gives up at the 257th colour, so
// a photograph costs only its first few rows.
std::optional<IndexedFrame> exact_colours(const QImage& frame) {
  IndexedFrame indexed;
  indexed.indices.reserve(size_t(frame.width()) * frame.height());
  std::unordered_map<QRgb, unsigned char> index_of;
  const int width = frame.width();
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    for (int x = 0; x < width; ++x) {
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

struct Planes {
  std::vector<GifByteType> red, green, blue;
};

Planes planes_of(const QImage& frame) {
  const size_t count = size_t(frame.width()) * frame.height();
  Planes planes{std::vector<GifByteType>(count), std::vector<GifByteType>(count),
                std::vector<GifByteType>(count)};
  const int width = frame.width();
  size_t i = 0;
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    for (int x = 0; x < width; ++x, ++i) {
      planes.red[i] = qRed(p[x]), planes.green[i] = qGreen(p[x]), planes.blue[i] = qBlue(p[x]);
    }
  }
  return planes;
}

// Makes each palette entry the mean of the pixels that use it; an unused entry keeps its colour.
void centre_palette(const Planes& planes, const std::vector<unsigned char>& indices, QList<QRgb>& colours) {
  std::array<std::array<quint64, 4>, 256> sums{};  // red, green, blue, pixels
  for (size_t i = 0; i < indices.size(); ++i) {
    auto& sum = sums[indices[i]];
    sum[0] += planes.red[i], sum[1] += planes.green[i], sum[2] += planes.blue[i], ++sum[3];
  }
  for (qsizetype k = 0; k < colours.size(); ++k) {
    const auto& s = sums[k];
    const auto mean = [&](int c) { return int((s[c] + s[3] / 2) / s[3]); };
    if (s[3]) colours[k] = qRgb(mean(0), mean(1), mean(2));
  }
}

// Gives each pixel the palette entry nearest its colour.  Pixels that agree in the top 6 bits of every
// channel share the entry found for the first of them, which bounds the searches to 2^18 a frame.
void choose_nearest(const Planes& planes, const QList<QRgb>& colours, std::vector<unsigned char>& indices) {
  std::vector<qint16> nearest(1 << 18, -1);
  for (size_t i = 0; i < indices.size(); ++i) {
    const int r = planes.red[i], g = planes.green[i], b = planes.blue[i];
    qint16& found = nearest[(r >> 2) << 12 | (g >> 2) << 6 | b >> 2];
    if (found < 0) {
      int best_distance = INT_MAX;
      for (qsizetype k = 0; k < colours.size(); ++k) {
        const int dr = qRed(colours[k]) - r, dg = qGreen(colours[k]) - g, db = qBlue(colours[k]) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) best_distance = distance, found = qint16(k);
      }
    }
    indices[i] = static_cast<unsigned char>(found);
  }
}

// giflib's median cut, improved: it groups colours by their top 5 bits a channel and gives each group
// the mean of those truncated values (darker by up to 7 levels), and its groups are boxes that may sit
// far from their pixels.  Each entry is moved to the true mean of its pixels, then two rounds of
// giving every pixel its nearest entry and re-centring (Lloyd's method) roughly halve the mean error
// on smooth gradients.
IndexedFrame median_cut(const QImage& frame) {
  Planes planes = planes_of(frame);
  IndexedFrame indexed;
  indexed.indices.resize(planes.red.size());
  int size = 256;
  std::array<GifColorType, 256> map{};
  // giflib takes the planes as writable though it only reads them.
  if (GifQuantizeBuffer(frame.width(), frame.height(), &size, planes.red.data(), planes.green.data(),
                        planes.blue.data(), indexed.indices.data(), map.data()) == GIF_ERROR) {
    throw std::bad_alloc();
  }
  for (const GifColorType& c : map) indexed.colours.push_back(qRgb(c.Red, c.Green, c.Blue));
  centre_palette(planes, indexed.indices, indexed.colours);
  for (int round = 0; round < 2; ++round) {
    choose_nearest(planes, indexed.colours, indexed.indices);
    centre_palette(planes, indexed.indices, indexed.colours);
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
