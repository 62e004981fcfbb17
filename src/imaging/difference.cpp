/*
 * Subtracts one picture from another after taking each one's median sky off, and maps the result
 * to grey around zero. There are two ways in: difference_image works at display size and returns a
 * finished raster, while difference_picture makes full-size float data with a stretch attached.
 * Both first require two pictures of one size, then choose data or rasters once for the pair, then
 * measure both skies, whose noise sets the span. Missing data travels as NaN through the
 * subtraction, so no separate mask is kept.
 */
#include "imaging/difference.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "imaging/debayer.h"
#include "imaging/picture_limits.h"
#include "imaging/raster_memory.h"

namespace tovra {

// Equal size is what lets one area and one output size address the same pixels in both pictures.
bool can_difference(const Picture& shown, const Picture& reference) {
  return !shown.is_empty() && !reference.is_empty() && shown.size() == reference.size();
}

// If one picture lacks data, both fall back to their rasters; physical values less 0 to 255 levels
// would mean nothing.
bool difference_on_data(const Picture& shown, const Picture& reference) {
  return shown.data() && reference.data();
}

namespace {

constexpr double red_weight = 0.299, green_weight = 0.587, blue_weight = 0.114;

// Three shown channels to one of luminance; `bgr` when the channels are in blue, green, red order.
DisplayData luminance_of(const DisplayData& colour, bool bgr) {
  if (colour.channels == 1) return colour;
  DisplayData grey;
  grey.width = colour.width;
  grey.height = colour.height;
  grey.values.resize(size_t(grey.width) * grey.height);
  // Green is in the middle in either order, so only the outer two weights change places.
  const double first = bgr ? blue_weight : red_weight, last = bgr ? red_weight : blue_weight;
  for (size_t i = 0; i < grey.values.size(); ++i) {
    const float* v = colour.values.data() + 3 * i;
    // A NaN in one channel makes the luminance NaN, so such a pixel counts as having no data.
    grey.values[i] = float(first * v[0] + green_weight * v[1] + last * v[2]);
  }
  return grey;
}

// The raster's pixels seen as 8-bit data of four channels, without a copy where the raster's own
// bytes allow it (32-bit RGB, stored blue, green, red, alpha on this machine).
struct RasterAsData {
  // Keeps the pixels alive: `data` points into this image's bytes and owns none of them. Declared
  // before `data`, it is also destroyed after it.
  QImage raster;
  PictureData data;
  bool bgr = false;

  explicit RasterAsData(const QImage& picture) {
    const bool direct = Q_BYTE_ORDER == Q_LITTLE_ENDIAN && (picture.format() == QImage::Format_RGB32 ||
                                                            picture.format() == QImage::Format_ARGB32);
    // RGBA8888 is defined by byte order, so after conversion red comes first on every machine.
    raster = direct ? picture : picture.convertToFormat(QImage::Format_RGBA8888);
    bgr = direct;
    data.type = SampleType::u8;
    data.width = raster.width();
    data.height = raster.height();
    data.channels = 4;
    data.storage = QByteArray::fromRawData(reinterpret_cast<const char*>(raster.constBits()),
                                           qsizetype(raster.sizeInBytes()));
  }
};

}  // namespace

// `on_data` must be the same for both sides of a difference, or their units differ. When it is
// true the picture must hold data, since the pointer is followed unchecked.
DifferenceSide difference_side(const Picture& picture, bool on_data, const QRectF& area, QSize size) {
  DifferenceSide side;
  if (on_data) {
    side.values = luminance_of(display_data(*picture.data(), area, size), false);
    side.sky = sky_level(sample_luminance(*picture.data()));
  } else {
    const RasterAsData raster(picture.raster());
    side.values = luminance_of(display_data(raster.data, area, size), raster.bgr);
    // Reads the raster through its colour accessors, so the channel order that matters for the
    // values above plays no part here.
    side.sky = sky_level(sample_luminance(picture.raster()));
  }
  return side;
}

double DifferenceStretch::shown(double difference) const {
  // Tested first because clamp would let NaN through, and rounding it to a grey level has no
  // defined result.
  if (std::isnan(difference)) return 0.5;
  // With a span of 40, a difference of 10 gives 0.5 + 0.5 * 0.25 = 0.625, and -40 or less gives 0.
  return 0.5 + 0.5 * std::clamp(difference / span, -1.0, 1.0);
}

DifferenceStretch difference_stretch(SkyLevel shown, SkyLevel reference, double pixels_per_display_pixel) {
  // Sigmas of 3 and 4 combine to 5, for a span of 8 * 5 = 40; averaging 4 pixels halves the noise
  // and the span to 20. An enlarged view has less than one data pixel per display pixel, and the
  // lower limit of 1 keeps that from raising the noise.
  const double noise =
      std::hypot(shown.sigma, reference.sigma) / std::sqrt(std::max(1.0, pixels_per_display_pixel));
  // The floor keeps the span above zero, as shown() divides by it: without it, no difference over
  // no noise would be 0 / 0 instead of mid grey.
  return {std::max(difference_span_sigmas * noise, std::numeric_limits<double>::min())};
}

DisplayData difference_of(const DifferenceSide& shown, const DifferenceSide& reference) {
  DisplayData difference = shown.values;
  // A pixel of 1050 over a sky of 1000, against 1230 over a sky of 1200, gives 50 - 30 = 20,
  // although the reference pixel is the larger number.
  const auto shown_sky = float(shown.sky.median), reference_sky = float(reference.sky.median);
  for (size_t i = 0; i < difference.values.size(); ++i)
    difference.values[i] = (difference.values[i] - shown_sky) - (reference.values.values[i] - reference_sky);
  return difference;
}

QImage render_difference(const DisplayData& difference, const DifferenceStretch& stretch) {
  QImage image = new_raster(difference.width, difference.height, QImage::Format_RGB32);
  if (image.isNull()) throw PictureError("not enough memory for the display copy");
  // The values are packed row after row, so one pointer runs through them all while each raster
  // line is looked up by itself.
  const float* v = difference.values.data();
  for (int y = 0; y < difference.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The product repeats one level in red, green and blue: 0.5 * 255 = 127.5 rounds to 128, or
    // 0x808080. The top byte makes the pixel opaque.
    for (int x = 0; x < difference.width; ++x)
      line[x] = 0xff000000u | 0x010101u * unsigned(std::lround(stretch.shown(*v++) * 255));
  }
  return image;
}

QImage difference_image(const Picture& shown, const Picture& reference, const QRectF& area, QSize size) {
  if (!can_difference(shown, reference)) throw PictureError("a difference needs two pictures of one size");
  const bool on_data = difference_on_data(shown, reference);
  const DifferenceSide a = difference_side(shown, on_data, area, size);
  const DifferenceSide b = difference_side(reference, on_data, area, size);
  // Data pixels under one display pixel: an area of 2000 x 1000 shown at 1000 x 500 gives 4.
  // Neither side of `size` may be zero.
  const double averaged = area.width() / size.width() * area.height() / size.height();
  return render_difference(difference_of(a, b), difference_stretch(a.sky, b.sky, averaged));
}

namespace {

// Row `y` of grey data as physical values less `sky`; NaN where the picture holds no data.
void row_less_sky(const PictureData& data, int y, double sky, float* out) {
  if (data.mosaic) {
    // A colour mosaic is compared on its brightness, which has no checkerboard.
    mosaic_brightness_row(data, y, 0, data.width, out);
    // A pixel left as NaN by the brightness row stays NaN after the subtraction.
    for (int x = 0; x < data.width; ++x) out[x] -= float(sky);
    return;
  }
  with_samples(data, [&](auto access) {
    using Access = decltype(access);
    using T = typename Access::type;
    const unsigned char* row = data.row(y);
    for (int x = 0; x < data.width; ++x) {
      const T v = Access::load(row, x);
      bool gap = false;
      if constexpr (std::is_floating_point_v<T>) {
        gap = !std::isfinite(v);
      } else {
        gap = data.has_blank && qint64(v) == data.blank;
      }
      // The sky comes off in double precision, before narrowing to float, so small differences on
      // a high level are not rounded away.
      out[x] =
          gap ? std::numeric_limits<float>::quiet_NaN() : float(data.bzero + data.bscale * double(v) - sky);
    }
  });
}

}  // namespace

// The order of the two keys matters in meaning: exchanging the pictures reverses the sign of the
// difference.
qint64 difference_key(const Picture& shown, const Picture& reference) {
  return derived_key(1, shown.key(), reference.key());
}

Picture difference_picture(const Picture& shown, const Picture& reference) {
  if (!can_difference(shown, reference)) throw PictureError("a difference needs two pictures of one size");
  const bool on_data = difference_on_data(shown, reference);
  const QRectF whole(0, 0, shown.width(), shown.height());
  DisplayData difference;
  DifferenceStretch span;
  if (on_data && shown.data()->channels == 1 && reference.data()->channels == 1) {
    // Grey data, the camera frame's case: subtracted row by row straight into the difference's
    // own data, with no full-size copies on the way.
    const PictureData& a = *shown.data();
    const PictureData& b = *reference.data();
    // Both levels are needed before the first row is written, so the sampling passes come first.
    const SkyLevel sky_a = sky_level(sample_luminance(a)), sky_b = sky_level(sample_luminance(b));
    auto data = std::make_shared<PictureData>();
    data->type = SampleType::f32;
    data->width = a.width;
    data->height = a.height;
    data->allocate();
    // Scratch space for one reference row, used again for each row; the shown row is built in
    // place in the result.
    std::vector<float> other(size_t(a.width));
    for (int y = 0; y < a.height; ++y) {
      auto* out = reinterpret_cast<float*>(data->row(y));
      row_less_sky(a, y, sky_a.median, out);
      row_less_sky(b, y, sky_b.median, other.data());
      for (int x = 0; x < a.width; ++x) out[x] -= other[size_t(x)];
    }
    // Full size means one data pixel per display pixel, so the default of 1 applies and the noise
    // is not reduced.
    const DifferenceStretch grey_span = difference_stretch(sky_a, sky_b);
    Stretch stretch;
    stretch.low = -grey_span.span;
    stretch.high = grey_span.span;
    return Picture(shown.kind(), std::move(data), stretch, difference_key(shown, reference));
  }
  {
    // Asking for the whole area at the picture's own size gives one value for each pixel, through
    // the same steps as a display-size view.
    const DifferenceSide a = difference_side(shown, on_data, whole, shown.size());
    const DifferenceSide b = difference_side(reference, on_data, whole, shown.size());
    difference = difference_of(a, b);
    span = difference_stretch(a.sky, b.sky);
  }
  auto data = std::make_shared<PictureData>();
  data->type = SampleType::f32;
  data->width = difference.width;
  data->height = difference.height;
  data->allocate();
  // Checked before the copy below, which would otherwise write into storage that was not obtained.
  if (data->storage.isEmpty()) throw PictureError("not enough memory for the difference view");
  for (int y = 0; y < data->height; ++y)
    std::memcpy(data->row(y), difference.values.data() + size_t(y) * data->width,
                size_t(data->width) * sizeof(float));
  // Straight from -span (black) through zero (mid grey) to +span (white).  Pixels where either
  // picture has no data hold NaN and show black, as beyond the edge of a cut.
  Stretch stretch;
  stretch.low = -span.span;
  stretch.high = span.span;
  return Picture(shown.kind() == PictureKind::none ? PictureKind::fits : shown.kind(), std::move(data),
                 stretch, difference_key(shown, reference));
}

}  // namespace tovra
