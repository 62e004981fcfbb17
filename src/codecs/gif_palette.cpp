// Grey frames index their grey levels directly.  A grey picture with coloured marks drawn over it
// keeps its greys and gives the marks entries of their own (see grey_with_marks).  Colour frames
// keep up to 256 colours exactly and are otherwise reduced by giflib's median cut, whose palette is
// refined (see median_cut), and dithered, so that smooth gradients show no bands.

#include "codecs/gif_palette.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <new>
#include <optional>
#include <unordered_map>

namespace tovra::gif_palette {

namespace {

const QRgb* row(const QImage& frame, int y) {
  return reinterpret_cast<const QRgb*>(frame.constScanLine(y));
}

bool is_grey_pixel(QRgb p) {
  return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
}

// How many pixels of each grey level a frame has, and how many are not grey.
struct Census {
  std::array<quint64, 256> greys{};
  quint64 coloured = 0;
};

Census census_of(const QImage& frame) {
  Census census;
  const int width = frame.width();
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    for (int x = 0; x < width; ++x) {
      if (is_grey_pixel(p[x]))
        ++census.greys[qRed(p[x])];
      else
        ++census.coloured;
    }
  }
  return census;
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

// The palette entries of the grey levels of a frame that also holds `reserved` entries for its
// marks: every level present keeps an entry of its own while there is room; otherwise the
// neighbouring levels that together cover the fewest pixels share one, the level of more pixels
// kept exactly, until the levels fit.  The sky and the faint objects, which cover many pixels,
// keep their greys; a level or two of a star's core may shift by one.
struct GreyEntries {
  std::array<unsigned char, 256> entry_of{};  // the entry of each level present
  QList<QRgb> colours;
};

GreyEntries grey_entries(const std::array<quint64, 256>& counts, int room) {
  struct Group {
    int first, last, kept;  // the levels it covers and the level it shows
    quint64 pixels;
  };
  std::vector<Group> groups;
  for (int level = 0; level < 256; ++level)
    if (counts[level]) groups.push_back({level, level, level, counts[level]});
  while (int(groups.size()) > std::max(room, 1)) {
    size_t best = 0;
    for (size_t i = 1; i + 1 < groups.size(); ++i)
      if (groups[i].pixels + groups[i + 1].pixels < groups[best].pixels + groups[best + 1].pixels) best = i;
    Group& a = groups[best];
    const Group& b = groups[best + 1];
    if (counts[b.kept] > counts[a.kept]) a.kept = b.kept;
    a.last = b.last;
    a.pixels += b.pixels;
    groups.erase(groups.begin() + qsizetype(best) + 1);
  }
  GreyEntries entries;
  for (const Group& g : groups) {
    for (int level = g.first; level <= g.last; ++level)
      entries.entry_of[level] = static_cast<unsigned char>(entries.colours.size());
    entries.colours.push_back(qRgb(g.kept, g.kept, g.kept));
  }
  return entries;
}

// The entry of `colours` nearest `c`.
int nearest_of(const QList<QRgb>& colours, QRgb c, qsizetype from = 0) {
  int best = int(from), best_distance = INT_MAX;
  for (qsizetype k = from; k < colours.size(); ++k) {
    const int dr = qRed(colours[k]) - qRed(c), dg = qGreen(colours[k]) - qGreen(c),
              db = qBlue(colours[k]) - qBlue(c);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) best_distance = distance, best = int(k);
  }
  return best;
}

// The colours of the marks: all of them when they are few, else a median cut of the marks' pixels.
QList<QRgb> mark_colours(const QImage& frame, quint64 coloured) {
  constexpr int most_marks = 32;
  std::unordered_map<QRgb, quint64> seen;
  Planes planes;
  planes.red.reserve(coloured), planes.green.reserve(coloured), planes.blue.reserve(coloured);
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    for (int x = 0; x < frame.width(); ++x) {
      if (is_grey_pixel(p[x])) continue;
      ++seen[p[x] | 0xff000000u];
      planes.red.push_back(qRed(p[x])), planes.green.push_back(qGreen(p[x])),
          planes.blue.push_back(qBlue(p[x]));
    }
  }
  QList<QRgb> colours;
  if (seen.size() <= size_t(most_marks)) {
    for (const auto& [colour, count] : seen) colours.push_back(colour);
    std::sort(colours.begin(), colours.end());
    return colours;
  }
  int size = most_marks;
  std::vector<GifByteType> indices(planes.red.size());
  std::array<GifColorType, 256> map{};
  if (GifQuantizeBuffer(int(planes.red.size()), 1, &size, planes.red.data(), planes.green.data(),
                        planes.blue.data(), indices.data(), map.data()) == GIF_ERROR) {
    throw std::bad_alloc();
  }
  for (int k = 0; k < size; ++k) colours.push_back(qRgb(map[k].Red, map[k].Green, map[k].Blue));
  // giflib's entries are darkened means of truncated values: each is moved to its pixels' mean, so
  // that a mark of one colour keeps it exactly.
  centre_palette(planes, indices, colours);
  return colours;
}

// A grey picture with marks drawn over it in colour: the greys keep entries of their own and the
// marks take entries reserved for them, so that neither takes a colour of the other.
IndexedFrame grey_with_marks(const QImage& frame, const Census& census) {
  const QList<QRgb> marks = mark_colours(frame, census.coloured);
  const GreyEntries greys = grey_entries(census.greys, 256 - int(marks.size()));
  IndexedFrame indexed;
  indexed.colours = greys.colours;
  const qsizetype first_mark = indexed.colours.size();
  indexed.colours.append(marks);
  std::unordered_map<QRgb, unsigned char> mark_entry;
  const int width = frame.width();
  indexed.indices.resize(size_t(width) * frame.height());
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* p = row(frame, y);
    unsigned char* out = indexed.indices.data() + size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      if (is_grey_pixel(p[x])) {
        out[x] = greys.entry_of[qRed(p[x])];
        continue;
      }
      auto [it, added] = mark_entry.try_emplace(p[x] | 0xff000000u, 0);
      if (added) it->second = static_cast<unsigned char>(nearest_of(indexed.colours, p[x], first_mark));
      out[x] = it->second;
    }
  }
  pad_to_power_of_two(indexed.colours);
  return indexed;
}

// A colour frame of many colours: the median-cut palette, each pixel given the entry nearest its
// colour plus the error its neighbours left (Floyd and Steinberg's diffusion, along alternate
// directions), so that a smooth gradient becomes a fine grain instead of bands.
IndexedFrame dithered(const QImage& frame) {
  IndexedFrame indexed = median_cut(frame);
  const int width = frame.width(), height = frame.height();
  // Errors of this row and the next, in 1/16 of a level, with a pixel of room at either end.
  std::vector<std::array<int, 3>> here(size_t(width) + 2), below(size_t(width) + 2);
  std::vector<qint16> nearest(1 << 18, -1);
  const auto entry_for = [&](int r, int g, int b) {
    qint16& found = nearest[(r >> 2) << 12 | (g >> 2) << 6 | b >> 2];
    if (found < 0) found = qint16(nearest_of(indexed.colours, qRgb(r, g, b)));
    return found;
  };
  for (int y = 0; y < height; ++y) {
    const QRgb* p = row(frame, y);
    unsigned char* out = indexed.indices.data() + size_t(y) * width;
    const bool forward = (y & 1) == 0;
    const int step = forward ? 1 : -1;
    for (int i = 0; i < width; ++i) {
      const int x = forward ? i : width - 1 - i;
      const size_t at = size_t(x) + 1;
      const std::array<int, 3> wanted = {qRed(p[x]) * 16 + here[at][0], qGreen(p[x]) * 16 + here[at][1],
                                         qBlue(p[x]) * 16 + here[at][2]};
      const auto level = [](int v) { return std::clamp((v + 8) / 16, 0, 255); };
      const int k = entry_for(level(wanted[0]), level(wanted[1]), level(wanted[2]));
      out[x] = static_cast<unsigned char>(k);
      const QRgb got = indexed.colours[k];
      const std::array<int, 3> error = {wanted[0] - qRed(got) * 16, wanted[1] - qGreen(got) * 16,
                                        wanted[2] - qBlue(got) * 16};
      for (int c = 0; c < 3; ++c) {
        // A channel's error is held within a few levels, so that a colour the palette lacks
        // entirely does not smear its error across the row.
        const int e = std::clamp(error[c], -16 * 24, 16 * 24);
        here[at + step][c] += e * 7 / 16;
        below[at - step][c] += e * 3 / 16;
        below[at][c] += e * 5 / 16;
        below[at + step][c] += e / 16;
      }
    }
    std::swap(here, below);
    std::fill(below.begin(), below.end(), std::array<int, 3>{});
  }
  return indexed;
}

}  // namespace

IndexedFrame index_frame(const QImage& frame) {
  const Census census = census_of(frame);
  if (census.coloured == 0) return grey_levels(frame);
  const quint64 pixels = quint64(frame.width()) * frame.height();
  if (census.coloured * 4 <= pixels) return grey_with_marks(frame, census);
  if (auto exact = exact_colours(frame)) return std::move(*exact);
  return dithered(frame);
}

}  // namespace tovra::gif_palette
