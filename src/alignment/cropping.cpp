// Aligning: cutting every image of the aligned chain to the common rectangle around its point.

#include <algorithm>
#include <climits>
#include <vector>

#include "alignment/alignment_geometry.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "widgets/image_canvas.h"

namespace {

int clamped_difference(int a, int b) {
  return int(std::clamp<qint64>(qint64(a) - b, INT_MIN, INT_MAX));
}

QPoint point_in_picture(const t_picture* record) {
  return {clamped_difference(record->x, record->offset_left),
          clamped_difference(record->y, record->offset_top)};
}

}  // namespace

void Ttovra_form::align_buttonClick() {
  if (!set.first_aligned) return;
  // The chain is walked at most once per record of the set, whatever its links say.
  std::vector<t_picture*> chain;
  for (t_picture* r = set.first_aligned; r && int(chain.size()) < set.image_count; r = r->next_aligned)
    if (r->picture) chain.push_back(r);
  if (chain.empty()) return;

  std::vector<ChainEntry> entries;
  for (const t_picture* r : chain) {
    const QPoint p = point_in_picture(r);
    entries.push_back({p.x(), p.y(), r->picture->width(), r->picture->height()});
  }
  const CropExtents extents = crop_extents(entries);
  crop.crop_left = extents.left;
  crop.crop_right = extents.right;
  crop.crop_top = extents.top;
  crop.crop_base = extents.base;
  crop.target_rect = target_rect_for(extents);

  // The canvas is given only the last cut: showing each one in turn would scale every picture
  // for the display just to replace it.
  t_picture* last_cut = nullptr;
  for (t_picture* r : chain)
    if (cut_record(r)) last_cut = r;
  if (last_cut) show_record(last_cut);
}

void Ttovra_form::align_image(t_picture* record) {
  if (cut_record(record)) show_record(record);
}

bool Ttovra_form::cut_record(t_picture* record) {
  if (!record || !record->picture) return false;
  const QPoint p = point_in_picture(record);
  crop.source_rect =
      source_rect_for(p.x(), p.y(), {crop.crop_left, crop.crop_right, crop.crop_top, crop.crop_base});
  // A target of no positive size cuts nothing: the picture stays as it is.
  if (crop.target_rect.right <= 0 || crop.target_rect.bottom <= 0) return false;
  if (record->picture->data()) {
    // Linear data (FITS, 16-bit) is cut itself and stretched anew, so the cut keeps its values.
    record->picture->cut_data(tovra::CutArea{crop.source_rect.left, crop.source_rect.top,
                                             qint64(crop.target_rect.right) - crop.target_rect.left,
                                             qint64(crop.target_rect.bottom) - crop.target_rect.top});
  } else {
    QImage cut = cut_picture(record->picture->raster(), crop.source_rect, crop.target_rect);
    if (cut.isNull()) return false;
    record->picture->assign_raster(std::move(cut));
  }
  // The point stands at the same pixel of every cut.
  record->point_in_cut = QPoint(crop.crop_left, crop.crop_top);
  return true;
}
