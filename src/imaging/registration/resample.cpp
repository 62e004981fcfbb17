#include "imaging/registration/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "imaging/huge_pages.h"
#include "imaging/picture_limits.h"
#include "imaging/raster_memory.h"

// The vector helpers below pass vectors by value between inline functions of this file only; the
// note that their calling convention depends on the instruction set is of no concern here.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tovra {

namespace {

// Lanczos-3 reaches three source pixels each way: a place between the centres of source pixels
// k0 and k0 + 1 takes the taps k0 - 2 ... k0 + 3 (and rows l0 - 2 ... l0 + 3).
constexpr int taps = 6;
// The general path reads the kernel from a table at this many fractions of a pixel, which moves
// a place by at most 1/2048 pixel.
constexpr int table_steps = 1024;
// Source rows are surrounded by copies of their edge pixels, so that no tap needs clamping to the
// edge.  The wide right margin lets taps be read eight at a time (six and two of zero weight) and
// filtered rows be computed a whole vector past their last pixel.
constexpr int pad_left = 4, pad_right = 12, pad_rows = 3;
// How near the identity or a half turn a map must be to count as one, and how near a source
// pixel's centre a place must land for the exact copy.
constexpr double matrix_tolerance = 1e-9, centre_tolerance = 1e-3;

template <typename W>
constexpr W no_value = std::numeric_limits<W>::quiet_NaN();

double lanczos3(double x) {
  x = std::abs(x);
  if (x < 1e-12) return 1;
  if (x >= 3) return 0;
  const double a = M_PI * x;
  return 3 * std::sin(a) * std::sin(a / 3) / (a * a);
}

// The weights of the taps k0 - 2 ... k0 + 3 for a place that lies a fraction `f` (0 <= f < 1) of
// a pixel past the centre of k0.  They are scaled to sum to one, so that a flat field stays flat,
// and their centre of mass is put on the place by moving a little weight between the two middle
// taps: the cut-off kernel alone has it up to 0.02 pixel off, which would move every star by as
// much (0.03 pixel for a shift of a quarter pixel on both axes).
template <typename W>
void kernel_weights(double f, W* weights) {
  double raw[taps], sum = 0;
  for (int t = 0; t < taps; ++t) sum += raw[t] = lanczos3(t - 2 - f);
  double moment = 0;
  for (int t = 0; t < taps; ++t) moment += (raw[t] /= sum) * (t - 2 - f);
  raw[2] += moment;
  raw[3] -= moment;
  for (int t = 0; t < taps; ++t) weights[t] = W(raw[t]);
}

// Samples processed together: sixteen bytes (four floats or two doubles) on any processor, 32
// where the general path runs with AVX2.  Vectors are read in place from memory that may hold
// them at any float's alignment, and handed on by reference, so that no function passes a wide
// vector by value (whose calling convention differs with and without AVX).
template <typename W, int Bytes = 16>
struct Simd {
  typedef W V __attribute__((vector_size(Bytes)));
  static constexpr int lanes = int(Bytes / sizeof(W));
  // Copied in, since rows are aligned to their samples only (a vector type's own alignment would
  // let the compiler use aligned loads, which fault on them).
  static V load(const W* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(W* p, const V& v) { std::memcpy(p, &v, sizeof v); }
  static W sum(const V& v) {
    W s = 0;
    for (int q = 0; q < lanes; ++q) s += v[q];
    return s;
  }
  static bool any_missing(const V& v) {
    const auto missing = v != v;
    for (int q = 0; q < lanes; ++q)
      if (missing[q]) return true;
    return false;
  }
};

// One channel of a source picture, read a row at a time as values of the working type W (float,
// or double for 32-bit integers and doubles), NaN where the source holds no data.
template <typename W>
struct Channel {
  int width = 0, height = 0;
  std::function<void(int y, W* out)> read;
};

// One row of one channel of the result: the pixels before `first` and from `last` on lie
// outside the source and have no data (NaN); those between have data unless `gaps` says that
// some of them (NaN too) took their place on a source pixel without data.
template <typename W>
struct ResultRow {
  const W* values;
  int first = 0, last = 0;
  bool gaps = false;
};

template <typename W>
using RowWriter = std::function<void(int j, const ResultRow<W>& row)>;

// Fills the margins of a source row (`row` points at its first pixel) with its edge pixels.
template <typename W>
void pad_row(W* row, int width) {
  for (int p = 1; p <= pad_left; ++p) row[-p] = row[0];
  for (int p = 0; p < pad_right; ++p) row[width + p] = row[width - 1];
}

// The value at a place some of whose taps hold no data: those are left out and the weights of the
// others rescaled.  `rows` are the six tap rows, indexed by source column; `nx` and `ny` (0 or 1)
// tell which of the 2 x 2 pixels around the place holds it.  The place has no data when that
// pixel has none.
template <typename W>
W value_with_gaps(const W* const* rows, int k0, const W* wx, const W* wy, int nx, int ny) {
  const W nearest = rows[2 + ny][k0 + nx];
  if (std::isnan(nearest)) return no_value<W>;
  W sum = 0, weight = 0;
  for (int r = 0; r < taps; ++r)
    for (int t = 0; t < taps; ++t) {
      const W v = rows[r][k0 - 2 + t];
      if (std::isnan(v)) continue;
      const W w = wy[r] * wx[t];
      sum += w * v;
      weight += w;
    }
  W lo = nearest, hi = nearest;
  for (int r = 2; r <= 3; ++r)
    for (int t = 0; t <= 1; ++t) {
      const W v = rows[r][k0 + t];
      if (std::isnan(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  return std::clamp(sum / weight, lo, hi);
}

// Memory for working rows and planes, its failure reported as the picture's.
template <typename W>
std::unique_ptr<W[]> working_memory(qint64 count) {
  try {
    std::unique_ptr<W[]> memory(new W[size_t(count)]);
    advise_huge_pages(memory.get(), count * qint64(sizeof(W)));
    return memory;
  } catch (const std::bad_alloc&) {
    throw PictureError("not enough memory to resample the picture");
  }
}

template <typename W>
void write_empty(QSize size, const RowWriter<W>& write) {
  const std::vector<W> empty(size_t(size.width()), no_value<W>);
  for (int j = 0; j < size.height(); ++j) write(j, {empty.data()});
}

// A map that only shifts: every result pixel has the same fractions, hence the same weights, so
// the kernel is applied as two passes of six taps (along rows, then down columns) over a ring of
// the eight source rows last read, filtered along once each.
template <typename W>
void resample_shift(const Channel<W>& source, double dx, double dy, QSize size, const RowWriter<W>& write) {
  using S = Simd<W>;
  using V = typename S::V;
  constexpr int lanes = S::lanes;
  const int w = source.width, h = source.height, out_w = size.width(), out_h = size.height();
  // The result columns and rows whose places lie inside the source: [a, b) and [top, bottom).
  int a = 0, top = 0;
  while (a < out_w && !(a + 0.5 + dx >= 0)) ++a;
  int b = a;
  while (b < out_w && b + 0.5 + dx <= w) ++b;
  while (top < out_h && !(top + 0.5 + dy >= 0)) ++top;
  int bottom = top;
  while (bottom < out_h && bottom + 0.5 + dy <= h) ++bottom;
  if (a == b || top == bottom) return write_empty(size, write);

  // The place of result column i lies a fraction fx of a pixel past the centre of source pixel
  // k0 = i + sx, and that of row j a fraction fy past the centre of source row l0 = j + sy.
  const double fx = dx - std::floor(dx), fy = dy - std::floor(dy);
  const int sx = int(std::floor(dx)), sy = int(std::floor(dy));
  const int nx = fx >= 0.5, ny = fy >= 0.5;
  W wx[taps], wy[taps];
  kernel_weights(fx, wx);
  kernel_weights(fy, wy);

  constexpr int slots = 8;
  const qint64 raw_stride = qint64(w) + pad_left + pad_right, filtered_stride = qint64(out_w) + 2 * lanes;
  auto raw = working_memory<W>(raw_stride * slots);
  auto filtered = working_memory<W>(filtered_stride * slots);
  // Past column b the filtered rows hold values that are computed but never used.
  std::fill(filtered.get(), filtered.get() + filtered_stride * slots, W(0));
  int held[slots];
  std::fill(held, held + slots, -1);
  // Source row y (clamped to the edge) read and filtered along into its slot.
  const auto row_slot = [&](int y) {
    y = std::clamp(y, 0, h - 1);
    const int slot = y % slots;
    if (held[slot] == y) return slot;
    held[slot] = y;
    W* row = raw.get() + slot * raw_stride + pad_left;
    source.read(y, row);
    pad_row(row, w);
    W* out = filtered.get() + slot * filtered_stride;
    for (int i = a; i < b; i += lanes) {
      const W* in = row + i + sx - 2;
      V sum = wx[0] * S::load(in);
      for (int t = 1; t < taps; ++t) sum += wx[t] * S::load(in + t);
      S::store(out + i, sum);
    }
    return slot;
  };

  auto values = working_memory<W>(qint64(out_w) + lanes);
  std::fill(values.get(), values.get() + out_w, no_value<W>);
  const std::vector<W> empty(size_t(out_w), no_value<W>);
  for (int j = 0; j < out_h; ++j) {
    if (j < top || j >= bottom) {
      write(j, {empty.data()});
      continue;
    }
    const int l0 = j + sy;
    const W* rows[taps];
    const W* along[taps];
    for (int t = 0; t < taps; ++t) {
      const int slot = row_slot(l0 - 2 + t);
      rows[t] = raw.get() + slot * raw_stride + pad_left;
      along[t] = filtered.get() + slot * filtered_stride;
    }
    W* out = values.get();
    bool gaps = false;
    for (int i = a; i < b; i += lanes) {
      V sum = wy[0] * S::load(along[0] + i);
      for (int t = 1; t < taps; ++t) sum += wy[t] * S::load(along[t] + i);
      // Clamped to the 2 x 2 source pixels around the place.
      const int k = i + sx;
      const V p00 = S::load(rows[2] + k), p01 = S::load(rows[2] + k + 1);
      const V p10 = S::load(rows[3] + k), p11 = S::load(rows[3] + k + 1);
      const V lo0 = p00 < p01 ? p00 : p01, lo1 = p10 < p11 ? p10 : p11;
      const V hi0 = p00 > p01 ? p00 : p01, hi1 = p10 > p11 ? p10 : p11;
      const V lo = lo0 < lo1 ? lo0 : lo1, hi = hi0 > hi1 ? hi0 : hi1;
      sum = sum < lo ? lo : sum;
      sum = sum > hi ? hi : sum;
      S::store(out + i, sum);
      if (S::any_missing(sum))
        for (int q = 0; q < lanes && i + q < b; ++q)
          if (std::isnan(out[i + q])) {
            out[i + q] = value_with_gaps(rows, k + q, wx, wy, nx, ny);
            gaps = gaps || std::isnan(out[i + q]);
          }
    }
    std::fill(out + b, out + out_w, no_value<W>);
    write(j, {out, a, b, gaps});
  }
}

// The result pixels [first, last) of one row whose places lie inside the source ([0, w] x [0, h]).
struct Span {
  int first = 0, last = 0;
};

// Where result row j's pixels take their places in the source under a general map.  The places
// along a row move on a straight line, so those inside the source make one run.
class RowPlaces {
 public:
  RowPlaces(const PixelMap& m, int w, int h) : m_(m), w_(w), h_(h) {}

  QPointF place(int i, int j) const {
    const double cx = i + 0.5, cy = j + 0.5;
    return {m_.m11 * cx + m_.m12 * cy + m_.dx, m_.m21 * cx + m_.m22 * cy + m_.dy};
  }
  bool inside(int i, int j) const {
    const QPointF p = place(i, j);
    return p.x() >= 0 && p.x() <= w_ && p.y() >= 0 && p.y() <= h_;
  }
  // The run of row j inside the source: solved on the line, then settled pixel by pixel with the
  // test itself so that rounding cannot put a pixel on the wrong side.
  Span inside_span(int j, int out_w) const {
    const double cy = j + 0.5;
    double lo = -std::numeric_limits<double>::infinity(), hi = -lo;
    // lower <= c * t + d <= upper for t = i + 0.5.
    const auto limit = [&](double c, double d, double upper) {
      if (c == 0) {
        if (!(d >= 0 && d <= upper)) lo = 1, hi = 0;
        return;
      }
      const double t1 = -d / c, t2 = (upper - d) / c;
      lo = std::max(lo, std::min(t1, t2));
      hi = std::min(hi, std::max(t1, t2));
    };
    limit(m_.m11, m_.m12 * cy + m_.dx, w_);
    limit(m_.m21, m_.m22 * cy + m_.dy, h_);
    if (!(lo <= hi)) return {};
    Span s;
    s.first = int(std::clamp(std::ceil(lo - 0.5), 0.0, double(out_w)));
    s.last = int(std::clamp(std::floor(hi - 0.5) + 1, double(s.first), double(out_w)));
    while (s.first > 0 && inside(s.first - 1, j)) --s.first;
    while (s.first < s.last && !inside(s.first, j)) ++s.first;
    while (s.last < out_w && s.last >= s.first && inside(s.last, j)) ++s.last;
    while (s.last > s.first && !inside(s.last - 1, j)) --s.last;
    return s;
  }

 private:
  PixelMap m_;
  int w_, h_;
};

// Places along a row are stepped in fixed point, 32 bits of fraction: exact enough over any row
// (a millionth of a pixel), and the pixel and the fraction fall out of it without rounding calls.
constexpr int fraction_bits = 32;
constexpr double fixed_one = double(qint64(1) << fraction_bits);

qint64 to_fixed(double v) {
  return std::llround(v * fixed_one);
}

// A run of result pixels under a general map: pixels [first, last) into `out`, their places
// (less half a pixel) stepped from (u, v) in fixed point.  `tap_rows` are the source rows by
// number, `table` the weights by fraction of a pixel in groups of eight.
template <typename W>
struct GeneralRun {
  const W* const* tap_rows;
  const W* table;
  qint64 u, v, step_x, step_y;
  int first, last;
  W* out;
};

// The pixels of a run, `Bytes` of samples at a time; whether some of them have no data.
template <typename W, int Bytes>
[[gnu::always_inline]] inline bool run_pixels(const GeneralRun<W>& g) {
  using S = Simd<W, Bytes>;
  using V = typename S::V;
  constexpr int lanes = S::lanes, vectors = 8 / lanes;
  constexpr int step_shift = fraction_bits - 10;
  static_assert(table_steps == 1 << 10);
  bool gaps = false;
  qint64 u = g.u, v = g.v;
  for (int i = g.first; i < g.last; ++i, u += g.step_x, v += g.step_y) {
    const int k0 = int(u >> fraction_bits), l0 = int(v >> fraction_bits);
    const quint32 fx = quint32(u), fy = quint32(v);
    const W* wx = g.table + size_t((quint64(fx) + (1u << (step_shift - 1))) >> step_shift) * 8;
    const W* wy = g.table + size_t((quint64(fy) + (1u << (step_shift - 1))) >> step_shift) * 8;
    const W* const* tap = g.tap_rows + l0 - 2;
    V columns[vectors];
    for (int q = 0; q < vectors; ++q) columns[q] = wy[0] * S::load(tap[0] + k0 - 2 + q * lanes);
    for (int r = 1; r < taps; ++r)
      for (int q = 0; q < vectors; ++q) columns[q] += wy[r] * S::load(tap[r] + k0 - 2 + q * lanes);
    V sum = columns[0] * S::load(wx);
    for (int q = 1; q < vectors; ++q) sum += columns[q] * S::load(wx + q * lanes);
    const W value = S::sum(sum);
    if (std::isnan(value)) {
      g.out[i] = value_with_gaps(tap, k0, wx, wy, fx >> 31, fy >> 31);
      gaps = gaps || std::isnan(g.out[i]);
      continue;
    }
    const W a = tap[2][k0], b = tap[2][k0 + 1], c = tap[3][k0], d = tap[3][k0 + 1];
    const W lo = std::min(std::min(a, b), std::min(c, d)), hi = std::max(std::max(a, b), std::max(c, d));
    g.out[i] = std::clamp(value, lo, hi);
  }
  return gaps;
}

bool run_pixels_plain(const GeneralRun<float>& g) {
  return run_pixels<float, 16>(g);
}

#if defined(__x86_64__)
// The eight taps of a row in one vector, multiplied and added in one instruction: a turn takes a
// fifth less time.
__attribute__((target("avx2,fma"))) bool run_pixels_avx2(const GeneralRun<float>& g) {
  return run_pixels<float, 32>(g);
}
#endif

// The code for runs of pixels that this processor runs best.
template <typename W>
bool (*general_pixels())(const GeneralRun<W>&) {
  if constexpr (std::is_same_v<W, float>) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return run_pixels_avx2;
#endif
    return run_pixels_plain;
  } else {
    return [](const GeneralRun<W>& g) { return run_pixels<W, 16>(g); };
  }
}

// Any other map: the six weights of each axis are looked up for every pixel and the 36 taps
// summed.  The source channel is held as rows of W with copies of its edges around them, in a
// window of the rows that one result row reaches (all of them for a turn near 90 degrees), each
// row read once as the window moves down or up the source.
template <typename W>
void resample_general(const Channel<W>& source, const PixelMap& m, QSize size, const RowWriter<W>& write) {
  const int w = source.width, h = source.height, out_w = size.width(), out_h = size.height();
  const RowPlaces places(m, w, h);

  // Rows -pad_rows ... h + pad_rows - 1, the outer ones copies of the edge rows.
  const int all_rows = h + 2 * pad_rows;
  const double reach = std::ceil(std::abs(m.m21) * out_w) + taps + 4;
  const int window = reach >= all_rows ? all_rows : int(reach);
  const qint64 stride = qint64(w) + pad_left + pad_right;
  auto rows = working_memory<W>(stride * window);
  std::vector<const W*> row_at(size_t(all_rows), nullptr);
  std::vector<int> held(size_t(window), std::numeric_limits<int>::min());
  const auto hold_rows = [&](int from, int to) {
    for (int y = std::max(from, -pad_rows); y <= std::min(to, h + pad_rows - 1); ++y) {
      const int slot = (y + pad_rows) % window;
      W* row = rows.get() + slot * stride + pad_left;
      if (held[size_t(slot)] != y) {
        source.read(std::clamp(y, 0, h - 1), row);
        pad_row(row, w);
        held[size_t(slot)] = y;
      }
      row_at[size_t(y + pad_rows)] = row;
    }
  };
  const W* const* const tap_rows = row_at.data() + pad_rows;

  // The weights for each fraction of a pixel, in groups of eight, the last two zero.
  std::vector<W> table(size_t(table_steps + 1) * 8, W(0));
  for (int s = 0; s <= table_steps; ++s) kernel_weights(double(s) / table_steps, &table[size_t(s) * 8]);

  auto values = working_memory<W>(out_w);
  W* const out = values.get();
  const qint64 step_x = to_fixed(m.m11), step_y = to_fixed(m.m21);
  const auto pixels = general_pixels<W>();
  for (int j = 0; j < out_h; ++j) {
    const Span span = places.inside_span(j, out_w);
    std::fill(out, out + span.first, no_value<W>);
    std::fill(out + span.last, out + out_w, no_value<W>);
    bool gaps = false;
    if (span.first < span.last) {
      // u, v: the place less half a pixel, so that their whole part is the source pixel before it.
      const QPointF start = places.place(span.first, j);
      qint64 u = to_fixed(start.x() - 0.5), v = to_fixed(start.y() - 0.5);
      const qint64 v_end = v + (span.last - 1 - span.first) * step_y;
      hold_rows(int(std::min(v, v_end) >> fraction_bits) - 2, int(std::max(v, v_end) >> fraction_bits) + 3);
      GeneralRun<W> run{tap_rows, table.data(), u, v, step_x, step_y, span.first, span.last, out};
      gaps = pixels(run);
    }
    write(j, {out, span.first, span.last, gaps});
  }
}

bool finite_map(const PixelMap& m) {
  return std::isfinite(m.m11) && std::isfinite(m.m12) && std::isfinite(m.m21) && std::isfinite(m.m22) &&
         std::isfinite(m.dx) && std::isfinite(m.dy);
}

bool near_matrix(const PixelMap& m, double diagonal) {
  return std::abs(m.m11 - diagonal) <= matrix_tolerance && std::abs(m.m12) <= matrix_tolerance &&
         std::abs(m.m21) <= matrix_tolerance && std::abs(m.m22 - diagonal) <= matrix_tolerance;
}

template <typename W>
void resample_channel(const Channel<W>& source, const PixelMap& map, QSize size, const RowWriter<W>& write) {
  if (source.width <= 0 || source.height <= 0 || !finite_map(map)) return write_empty(size, write);
  if (near_matrix(map, 1)) return resample_shift(source, map.dx, map.dy, size, write);
  resample_general(source, map, size, write);
}

// A map whose places all land on source pixel centres: result pixel (i, j) is source pixel
// (x + i, y + j), or (x - i, y - j) when turned by 180 degrees.
struct ExactMap {
  bool turned = false;
  qint64 x = 0, y = 0;
};

std::optional<ExactMap> exact_map(const PixelMap& m, QSize size) {
  if (!finite_map(m) || std::abs(m.dx) > 1e12 || std::abs(m.dy) > 1e12) return std::nullopt;
  const bool identity = near_matrix(m, 1), turned = near_matrix(m, -1);
  if (!identity && !turned) return std::nullopt;
  const double corners_x[] = {0.5, size.width() - 0.5}, corners_y[] = {0.5, size.height() - 0.5};
  for (double cx : corners_x)
    for (double cy : corners_y) {
      const double u = m.m11 * cx + m.m12 * cy + m.dx - 0.5, v = m.m21 * cx + m.m22 * cy + m.dy - 0.5;
      if (std::abs(u - std::round(u)) > centre_tolerance || std::abs(v - std::round(v)) > centre_tolerance)
        return std::nullopt;
    }
  return ExactMap{turned, std::llround(m.m11 * 0.5 + m.m12 * 0.5 + m.dx - 0.5),
                  std::llround(m.m21 * 0.5 + m.m22 * 0.5 + m.dy - 0.5)};
}

// Walks the result of an exact map row by row: copy(j, i, count, l, k) for each run of result
// pixels i ... i + count - 1 of row j that come from source row l, starting at column k (and going
// left when turned); fill(j, i, count) for the pixels whose source lies outside.
template <typename Copy, typename Fill>
void exact_runs(const ExactMap& e, QSize size, int w, int h, Copy copy, Fill fill) {
  const qint64 out_w = size.width();
  const qint64 i0 = std::clamp<qint64>(e.turned ? e.x - w + 1 : -e.x, 0, out_w);
  const qint64 i1 = std::clamp<qint64>(e.turned ? e.x + 1 : w - e.x, i0, out_w);
  for (int j = 0; j < size.height(); ++j) {
    const qint64 l = e.turned ? e.y - j : e.y + j;
    if (l < 0 || l >= h || i0 == i1) {
      fill(j, 0, int(out_w));
      continue;
    }
    if (i0 > 0) fill(j, 0, int(i0));
    copy(j, int(i0), int(i1 - i0), int(l), int(e.turned ? e.x - i0 : e.x + i0));
    if (i1 < out_w) fill(j, int(i1), int(out_w - i1));
  }
}

// The stored value of an integer result pixel with no data when the source has no BLANK: the
// stored value with the least physical value in the source, as a cut beyond the picture uses, so
// that it shows black without widening the range of values the picture holds.
template <typename Access>
typename Access::type least_stored(const PictureData& data) {
  using T = typename Access::type;
  const qint64 samples = qint64(data.width) * data.channels;
  // With a negative BSCALE the greatest stored value is the least physical one.
  const bool greatest = data.bscale < 0;
  if (samples == 0 || data.height == 0)
    return greatest ? std::numeric_limits<T>::max() : std::numeric_limits<T>::lowest();
  T best = greatest ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
  for (int y = 0; y < data.height; ++y) {
    const unsigned char* row = data.row(y);
    T lo = std::numeric_limits<T>::max(), hi = std::numeric_limits<T>::lowest();
    for (qint64 i = 0; i < samples; ++i) {
      const T v = Access::load(row, i);
      lo = lo < v ? lo : v;
      hi = hi > v ? hi : v;
    }
    best = greatest ? std::max(best, hi) : std::min(best, lo);
  }
  return best;
}

// The result's stored value for pixels with no data, looked for only when first needed.
template <typename Access>
class NoData {
 public:
  using T = typename Access::type;
  explicit NoData(const PictureData& source) : source_(source) {}
  T value() {
    if constexpr (std::is_floating_point_v<T>) {
      return std::numeric_limits<T>::quiet_NaN();
    } else {
      if (source_.has_blank) return T(source_.blank);
      if (!found_) least_ = least_stored<Access>(source_), found_ = true;
      return least_;
    }
  }

 private:
  const PictureData& source_;
  bool found_ = false;
  T least_{};
};

// An interpolated value as a stored sample: integers rounded to the nearest and kept within the
// type.  NaN gives an arbitrary value, which the caller replaces.  Written without branches so
// that rows are converted a vector at a time.
template <typename T, typename W>
T to_sample(W x) {
  if constexpr (std::is_floating_point_v<T>) {
    return T(x);
  } else {
    constexpr W lo = W(std::numeric_limits<T>::lowest()), hi = W(std::numeric_limits<T>::max());
    x = x == x ? x : W(0);
    x = x < lo ? lo : x;
    x = x > hi ? hi : x;
    if constexpr (sizeof(T) < sizeof(int)) return T(int(x + (x >= 0 ? W(0.5) : W(-0.5))));
    return T(x + (x >= 0 ? W(0.5) : W(-0.5)));
  }
}

// Four floats as four samples of one or two bytes.
typedef qint32 FourWhole __attribute__((vector_size(16)));
template <typename T>
struct FourSamples;
template <>
struct FourSamples<quint8> {
  typedef quint8 type __attribute__((vector_size(4)));
};
template <>
struct FourSamples<qint16> {
  typedef qint16 type __attribute__((vector_size(8)));
};
template <>
struct FourSamples<quint16> {
  typedef quint16 type __attribute__((vector_size(8)));
};

// Values [0, n) as stored samples, samples of one or two bytes four at a time.
template <typename T, typename W>
void to_samples(const W* values, int n, T* out) {
  int i = 0;
  if constexpr (std::is_integral_v<T> && sizeof(T) <= 2 && std::is_same_v<W, float>) {
    using S = Simd<float>;
    using V = S::V;
    using Four = typename FourSamples<T>::type;
    const V lo = V{} + float(std::numeric_limits<T>::lowest()),
            hi = V{} + float(std::numeric_limits<T>::max());
    const V half = V{} + 0.5f, zero = V{};
    for (; i + 4 <= n; i += 4) {
      V x = S::load(values + i);
      x = x == x ? x : zero;
      x = x < lo ? lo : x;
      x = x > hi ? hi : x;
      x += x >= zero ? half : -half;
      const Four samples = __builtin_convertvector(__builtin_convertvector(x, FourWhole), Four);
      std::memcpy(out + i, &samples, sizeof samples);
    }
  }
  for (; i < n; ++i) out[i] = to_sample<T>(values[i]);
}

template <typename Access>
void exact_data(const PictureData& source, const ExactMap& e, PictureData& result) {
  using T = typename Access::type;
  using Native = SampleAccess<T, false>;
  NoData<Access> no_data(source);
  const int channels = source.channels;
  const auto copy = [&](int j, int i, int count, int l, int k) {
    const unsigned char* in = source.row(l);
    unsigned char* out = result.row(j) + qint64(i) * channels * qint64(sizeof(T));
    if (!e.turned && !source.big_endian) {
      std::memcpy(out, in + qint64(k) * channels * qint64(sizeof(T)), size_t(count) * channels * sizeof(T));
      return;
    }
    const int step = e.turned ? -1 : 1;
    for (qint64 n = 0; n < count; ++n)
      for (int c = 0; c < channels; ++c)
        Native::store(out, n * channels + c, Access::load(in, (k + step * n) * channels + c));
  };
  const auto fill = [&](int j, int i, int count) {
    const T v = no_data.value();
    for (qint64 n = qint64(i) * channels; n < qint64(i + count) * channels; ++n)
      Native::store(result.row(j), n, v);
  };
  exact_runs(e, QSize(result.width, result.height), source.width, source.height, copy, fill);
}

template <typename Access, typename W>
void interpolated_data(const PictureData& source, const PixelMap& map, PictureData& result) {
  using T = typename Access::type;
  using Native = SampleAccess<T, false>;
  NoData<Access> no_data(source);
  const int channels = source.channels;
  for (int c = 0; c < channels; ++c) {
    Channel<W> channel;
    channel.width = source.width;
    channel.height = source.height;
    channel.read = [&](int y, W* out) {
      const unsigned char* row = source.row(y);
      if constexpr (std::is_floating_point_v<T>) {
        for (int x = 0; x < source.width; ++x) {
          const T v = Access::load(row, qint64(x) * channels + c);
          out[x] = std::isfinite(v) ? W(v) : no_value<W>;
        }
      } else if (source.has_blank) {
        for (int x = 0; x < source.width; ++x) {
          const T v = Access::load(row, qint64(x) * channels + c);
          out[x] = qint64(v) == source.blank ? no_value<W> : W(v);
        }
      } else if (channels == 1) {
        for (int x = 0; x < source.width; ++x) out[x] = W(Access::load(row, x));
      } else {
        for (int x = 0; x < source.width; ++x) out[x] = W(Access::load(row, qint64(x) * channels + c));
      }
    };
    const RowWriter<W> write = [&](int j, const ResultRow<W>& r) {
      unsigned char* row = result.row(j);
      const auto store = [&](int from, int to, T v) {
        for (int i = from; i < to; ++i) Native::store(row, qint64(i) * channels + c, v);
      };
      if (r.first > 0 || r.last < result.width) {
        const T none = no_data.value();
        store(0, r.first, none);
        store(r.last, result.width, none);
      }
      if (channels == 1) {
        to_samples<T>(r.values + r.first, r.last - r.first, reinterpret_cast<T*>(row) + r.first);
      } else {
        for (int i = r.first; i < r.last; ++i) store(i, i + 1, to_sample<T>(r.values[i]));
      }
      if (!r.gaps && !(std::is_integral_v<T> && source.has_blank)) return;
      // Pixels without data, and values that came out as the BLANK value, which would mark a
      // pixel with data as having none.
      for (int i = r.first; i < r.last; ++i) {
        if (std::isnan(r.values[i])) {
          store(i, i + 1, no_data.value());
        } else if constexpr (std::is_integral_v<T>) {
          const T v = to_sample<T>(r.values[i]);
          if (qint64(v) == source.blank)
            store(i, i + 1, v < std::numeric_limits<T>::max() ? T(v + 1) : T(v - 1));
        }
      }
    };
    resample_channel(channel, map, QSize(result.width, result.height), write);
  }
}

}  // namespace

std::unique_ptr<PictureData> resample_data(const PictureData& source, const PixelMap& map, QSize size) {
  auto result = std::make_unique<PictureData>();
  result->type = source.type;
  result->width = size.width();
  result->height = size.height();
  result->channels = source.channels;
  result->bzero = source.bzero;
  result->bscale = source.bscale;
  result->has_blank = source.has_blank;
  result->blank = source.blank;
  result->fits = source.fits;
  result->allocate();
  with_samples(source, [&](auto access) {
    using Access = decltype(access);
    using T = typename Access::type;
    // Floats keep the precision of 16-bit samples many times over; 32-bit integers and doubles
    // are worked on as doubles.
    using W = std::conditional_t<sizeof(T) <= 2 || std::is_same_v<T, float>, float, double>;
    if (const auto e = exact_map(map, size))
      exact_data<Access>(source, *e, *result);
    else
      interpolated_data<Access, W>(source, map, *result);
  });
  return result;
}

QImage resample_raster(const QImage& source, const PixelMap& map, QSize size) {
  check_picture_size(size.width(), size.height());
  QImage in = source;
  switch (in.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
      break;
    default:
      in = in.convertToFormat(in.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  }
  const QImage::Format format = in.isNull() ? QImage::Format_RGB32 : in.format();
  QImage out = new_raster(size.width(), size.height(), format);
  if (out.isNull()) throw PictureError("not enough memory for the resampled picture");
  // Black, opaque where the format has no alpha.
  const uchar black_alpha = format == QImage::Format_RGB32 ? 0xff : 0;
  for (int j = 0; j < out.height(); ++j) {
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)
      std::fill_n(reinterpret_cast<QRgb*>(out.scanLine(j)), out.width(), qRgba(0, 0, 0, black_alpha));
    else
      std::memset(out.scanLine(j), 0, size_t(out.bytesPerLine()));
  }
  if (in.isNull()) return out;

  const bool words = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
  const int pixel_bytes = format == QImage::Format_Grayscale8 ? 1 : format == QImage::Format_RGB888 ? 3 : 4;
  if (const auto e = exact_map(map, size)) {
    const auto copy = [&](int j, int i, int count, int l, int k) {
      const uchar* from = in.constScanLine(l);
      uchar* to = out.scanLine(j) + qint64(i) * pixel_bytes;
      if (!e->turned) {
        std::memcpy(to, from + qint64(k) * pixel_bytes, size_t(count) * pixel_bytes);
        return;
      }
      for (qint64 n = 0; n < count; ++n)
        std::memcpy(to + n * pixel_bytes, from + (k - n) * pixel_bytes, pixel_bytes);
    };
    exact_runs(*e, size, in.width(), in.height(), copy, [](int, int, int) {});
    return out;
  }

  // Channels of 32-bit pixels by the shift of their byte in the word; of the others by their byte.
  std::vector<int> channels;
  if (format == QImage::Format_Grayscale8)
    channels = {0};
  else if (format == QImage::Format_RGB888)
    channels = {0, 1, 2};
  else if (format == QImage::Format_RGB32)
    channels = {16, 8, 0};
  else
    channels = {16, 8, 0, 24};
  for (const int c : channels) {
    Channel<float> channel;
    channel.width = in.width();
    channel.height = in.height();
    channel.read = [&](int y, float* values) {
      if (words) {
        const auto* line = reinterpret_cast<const quint32*>(in.constScanLine(y));
        for (int x = 0; x < in.width(); ++x) values[x] = float((line[x] >> c) & 0xff);
      } else {
        const uchar* line = in.constScanLine(y) + c;
        for (int x = 0; x < in.width(); ++x) values[x] = float(line[qint64(x) * pixel_bytes]);
      }
    };
    // Places outside the source keep the black the result started with.
    const RowWriter<float> write = [&](int j, const ResultRow<float>& r) {
      const auto sample = [](float v) { return quint32(int(std::clamp(v, 0.0f, 255.0f) + 0.5f)); };
      if (words) {
        auto* line = reinterpret_cast<quint32*>(out.scanLine(j));
        const quint32 keep = ~(quint32(0xff) << c);
        for (int i = r.first; i < r.last; ++i) line[i] = (line[i] & keep) | (sample(r.values[i]) << c);
      } else {
        uchar* line = out.scanLine(j) + c;
        for (int i = r.first; i < r.last; ++i) line[qint64(i) * pixel_bytes] = uchar(sample(r.values[i]));
      }
    };
    resample_channel(channel, map, size, write);
  }
  return out;
}

}  // namespace tovra
