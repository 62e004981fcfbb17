#include "sky/sky_geometry.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "alignment/registration_geometry.h"
#include "imaging/picture.h"
#include "pictures/pictures.h"

using tovra::Similarity;
using tovra::sky::card_number;
using tovra::sky::carry_wcs;
using tovra::sky::FitsPixelMap;

namespace {

// The affine map that `f` is, read from three points.
template <typename F>
FitsPixelMap affine_of(F f) {
  const QPointF o = f(QPointF(0, 0)), ex = f(QPointF(1, 0)), ey = f(QPointF(0, 1));
  return {ex.x() - o.x(), ey.x() - o.x(), ex.y() - o.y(), ey.y() - o.y(), o.x(), o.y()};
}

QPointF apply(const FitsPixelMap& m, QPointF p) {
  return {m.m11 * p.x() + m.m12 * p.y() + m.dx, m.m21 * p.x() + m.m22 * p.y() + m.dy};
}

std::optional<FitsPixelMap> inverted(const FitsPixelMap& m) {
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  if (!(std::abs(det) > 1e-12)) return std::nullopt;
  const FitsPixelMap n{m.m22 / det, -m.m12 / det, -m.m21 / det, m.m11 / det, 0, 0};
  const QPointF t = apply(n, QPointF(m.dx, m.dy));
  return FitsPixelMap{n.m11, n.m12, n.m21, n.m22, -t.x(), -t.y()};
}

// FITS pixels of a picture `from_height` high, carried by `s` (continuous pixels, rows from the
// top) into FITS pixels of a picture `to_height` high.  FITS pixel (X, Y) has its centre at
// (X - 0.5, height - Y + 0.5).
FitsPixelMap fits_through(const Similarity& s, double from_height, double to_height) {
  return affine_of([&](QPointF p) {
    const QPointF q = s.map(QPointF(p.x() - 0.5, from_height + 0.5 - p.y()));
    return QPointF(q.x() + 0.5, to_height + 0.5 - q.y());
  });
}

QPoint point_in_picture(const t_picture& record) {
  return {record.x - record.offset_left, record.y - record.offset_top};
}

bool is_cut(const t_picture& record) {
  return record.point_in_cut || record.resampled_from;
}

PlacedEntry placed(const t_picture& record) {
  return {point_in_picture(record), record.picture->size(), record.registration};
}

}  // namespace

std::optional<FitsPixelMap> shown_from_loaded(const t_picture& record) {
  if (!record.picture) return std::nullopt;
  if (const tovra::PictureData* data = record.picture->data()) {
    // Linear data knows where it lies in the data as loaded.
    const tovra::FitsHeader& fits = data->fits;
    if (!fits.cut) return FitsPixelMap{};
    FitsPixelMap loaded{1, 0, 0, 1, double(fits.origin_x), double(fits.origin_y)};
    if (fits.resampled) {
      const auto& p = *fits.resampled;
      const QPointF d =
          QPointF(p.m11 * loaded.dx + p.m12 * loaded.dy + p.dx, p.m21 * loaded.dx + p.m22 * loaded.dy + p.dy);
      loaded = {p.m11, p.m12, p.m21, p.m22, d.x(), d.y()};
    }
    return inverted(loaded);
  }
  if (!is_cut(record)) return FitsPixelMap{};
  // A cut raster: its place in the picture as loaded, whose height its file tells.
  QImageReader reader(record.dir + record.name);
  const QSize loaded_size = reader.size();
  if (!loaded_size.isValid()) return std::nullopt;
  Similarity loaded_from_shown;
  if (record.resampled_from) {
    loaded_from_shown = *record.resampled_from;
  } else {
    const QPointF shift = QPointF(point_in_picture(record)) - QPointF(*record.point_in_cut);
    loaded_from_shown = Similarity::shift(shift);
  }
  return inverted(fits_through(loaded_from_shown, record.picture->height(), loaded_size.height()));
}

std::optional<double> header_arcsec_per_pixel(const t_picture& record) {
  if (!record.picture || !record.picture->data()) return std::nullopt;
  const QStringList& cards = record.picture->data()->fits.cards;
  const auto good = [](double v) { return std::isfinite(v) && v > 0.001 && v < 36000; };
  const auto cd11 = card_number(cards, "CD1_1"), cd12 = card_number(cards, "CD1_2");
  const auto cd21 = card_number(cards, "CD2_1"), cd22 = card_number(cards, "CD2_2");
  if (cd11 && cd22) {
    const double det = *cd11 * *cd22 - cd12.value_or(0) * cd21.value_or(0);
    if (good(std::sqrt(std::abs(det)) * 3600)) return std::sqrt(std::abs(det)) * 3600;
  }
  const auto cdelt1 = card_number(cards, "CDELT1"), cdelt2 = card_number(cards, "CDELT2");
  if (cdelt1 && cdelt2 && good((std::abs(*cdelt1) + std::abs(*cdelt2)) * 1800))
    return (std::abs(*cdelt1) + std::abs(*cdelt2)) * 1800;
  for (const char* key : {"PIXSCALE", "SECPIX", "SCALE"})
    if (const auto scale = card_number(cards, key); scale && good(*scale)) return *scale;
  auto pixel = card_number(cards, "XPIXSZ");
  if (!pixel) pixel = card_number(cards, "PIXSIZE1");
  const auto focal = card_number(cards, "FOCALLEN");
  if (pixel && focal && *focal > 0 && good(206.264806 * *pixel / *focal)) return 206.264806 * *pixel / *focal;
  return std::nullopt;
}

std::vector<t_picture*> give_solved_wcs(t_picture* solved, const QStringList& cards,
                                        const std::vector<t_picture*>& chain, bool subpixel) {
  std::vector<t_picture*> given;
  if (!solved || !solved->picture) return given;
  const auto own = shown_from_loaded(*solved);
  if (!own) return given;
  solved->solved_wcs = carry_wcs(cards, *own);
  given.push_back(solved);
  if (std::find(chain.begin(), chain.end(), solved) == chain.end()) return given;

  if (is_cut(*solved)) {
    // The cuts of one Align share their pixels: the same pixel shows the same place of the sky.
    for (t_picture* r : chain) {
      if (r == solved || !r->picture || !is_cut(*r) || r->picture->size() != solved->picture->size())
        continue;
      const auto map = shown_from_loaded(*r);
      if (!map) continue;
      r->solved_wcs = carry_wcs(cards, *map);
      given.push_back(r);
    }
    return given;
  }
  // Before Align: each picture is placed in the first one's grid by its point or registration.
  const t_picture* first = chain.front();
  if (!first->picture || is_cut(*first)) return given;
  const PlacedEntry first_entry = placed(*first);
  const Similarity solved_from_grid = as_similarity(cut_map(first_entry, placed(*solved), {}, subpixel));
  for (t_picture* r : chain) {
    if (r == solved || !r->picture || is_cut(*r)) continue;
    const Similarity r_from_grid = as_similarity(cut_map(first_entry, placed(*r), {}, subpixel));
    const Similarity solved_from_r = solved_from_grid.after(r_from_grid.inverted());
    r->solved_wcs =
        carry_wcs(cards, fits_through(solved_from_r, r->picture->height(), solved->picture->height()));
    given.push_back(r);
  }
  return given;
}
