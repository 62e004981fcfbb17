// Aligning: cutting every image of the aligned chain to the common rectangle around its point.
// Points taken by clicks are cut at their whole pixels; images placed by Find the other points are
// resampled into the first image's pixel grid (sub-pixel shift, turn and scale), several at a time.

#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <vector>

#include "alignment/alignment_geometry.h"
#include "alignment/registration_geometry.h"
#include "imaging/registration/resample.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

// A resampling shorter than this shows no progress window.
constexpr int progress_delay_ms = 400;

int clamped_difference(int a, int b) {
  return int(std::clamp<qint64>(qint64(a) - b, INT_MIN, INT_MAX));
}

QPoint point_in_picture(const t_picture* record) {
  return {clamped_difference(record->x, record->offset_left),
          clamped_difference(record->y, record->offset_top)};
}

// A record as the cut sees it.  A registered picture that Align already resampled lies in the
// first record's grid, where it is cut again as the first record is.
PlacedEntry placed_entry(const t_picture* record, const t_picture* first) {
  PlacedEntry entry{point_in_picture(record), record->picture->size(), std::nullopt};
  if (!record->registration) return entry;
  if (!record->point_in_cut)
    entry.registration = record->registration;
  else if (first)
    entry.pixel = point_in_picture(first);
  return entry;
}

// The FITS pixels of the data as it was of each FITS pixel of its resampling through `map`
// (continuous pixels from the top), composed with where the data as it was came from.
tovra::FitsHeader::Placement fits_placement(const tovra::PictureData& source, const tovra::PixelMap& map,
                                            int height) {
  // FITS pixel X, Y (from 1, rows from the bottom) has its centre at (X - 0.5, height - Y + 0.5).
  const double hs = source.height, hn = height;
  tovra::FitsHeader::Placement step{map.m11,
                                    -map.m12,
                                    -map.m21,
                                    map.m22,
                                    -0.5 * map.m11 + map.m12 * (hn + 0.5) + map.dx + 0.5,
                                    hs + 0.5 + 0.5 * map.m21 - map.m22 * (hn + 0.5) - map.dy};
  // The data as it was: its own pixel plus the origin of its cuts, then its own resampling.
  step.dx += double(source.fits.origin_x);
  step.dy += double(source.fits.origin_y);
  if (!source.fits.resampled) return step;
  const tovra::FitsHeader::Placement& p = *source.fits.resampled;
  return {p.m11 * step.m11 + p.m12 * step.m21,      p.m11 * step.m12 + p.m12 * step.m22,
          p.m21 * step.m11 + p.m22 * step.m21,      p.m21 * step.m12 + p.m22 * step.m22,
          p.m11 * step.dx + p.m12 * step.dy + p.dx, p.m21 * step.dx + p.m22 * step.dy + p.dy};
}

// `picture` resampled through `map` into a picture of `size`, of the same kind.
tovra::Picture resampled(const tovra::Picture& picture, const tovra::PixelMap& map, QSize size) {
  tovra::Picture result = picture;
  if (const tovra::PictureData* data = picture.data()) {
    std::shared_ptr<tovra::PictureData> made = tovra::resample_data(*data, map, size);
    made->fits.resampled = fits_placement(*data, map, size.height());
    made->fits.origin_x = made->fits.origin_y = 0;
    made->fits.cut = true;
    result.replace_data(std::move(made));
  } else {
    // Through derive_raster, so that a picture whose samples may be let go keeps that.
    result.derive_raster(
        [map, size](const QImage& raster) { return tovra::resample_raster(raster, map, size); });
  }
  return result;
}

struct Resampling {
  t_picture* record = nullptr;
  tovra::Picture picture;  // the picture to resample, then its resampling
  tovra::PixelMap map;
  bool done = false;
};

// Resamples every job on the global thread pool, keeping the window responsive; a long run
// shows its progress in a window-modal dialog.  The jobs go in batches of a few per thread, each
// batch handed to `take` on this thread as soon as it is done, so that a picture's resampling
// replaces it before the next batch begins and memory holds only a few of both at once.  Jobs
// that fail (memory running out) stay undone.
template <typename Take>
void resample_all(QWidget* window, std::vector<Resampling>& jobs, QSize size, Take take) {
  QProgressDialog progress(QString("Registering %1 images...").arg(jobs.size()), QString(), 0,
                           int(jobs.size()), window);
  progress.setWindowTitle("Aligning images");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(progress_delay_ms);
  progress.setAutoReset(false);
  const size_t batch = size_t(std::max(2, 2 * QThreadPool::globalInstance()->maxThreadCount()));
  for (size_t start = 0; start < jobs.size(); start += batch) {
    const auto first = jobs.begin() + qsizetype(start);
    const auto last = jobs.begin() + qsizetype(std::min(jobs.size(), start + batch));
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::progressValueChanged, &progress,
                     [&progress, start](int done) { progress.setValue(int(start) + done); });
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    QFuture<void> future = QtConcurrent::map(first, last, [size](Resampling& job) {
      try {
        job.picture = resampled(job.picture, job.map, size);
        job.done = true;
      } catch (const std::exception&) {
        job.done = false;
      }
    });
    watcher.setFuture(future);
    if (!future.isFinished()) loop.exec();
    future.waitForFinished();
    for (auto job = first; job != last; ++job) take(*job);
  }
}

}  // namespace

void Ttovra_form::align_buttonClick() {
  if (refuse_while_loading()) return;
  if (!set.first_aligned) return;
  // The chain is walked at most once per record of the set, whatever its links say.
  std::vector<t_picture*> chain;
  for (t_picture* r = set.first_aligned; r && int(chain.size()) < set.image_count; r = r->next_aligned)
    if (r->picture) chain.push_back(r);
  if (chain.empty()) return;

  std::vector<PlacedEntry> placed;
  std::vector<ChainEntry> entries;
  for (const t_picture* r : chain) {
    placed.push_back(placed_entry(r, chain.front()));
    const QPoint p = point_in_picture(r);
    entries.push_back({p.x(), p.y(), r->picture->width(), r->picture->height()});
  }
  const bool subpixel = capture.subpixel_registration;
  // Points taken by clicks alone are cut as they always were; a chain with registered images
  // takes the largest cut that every image covers in the first image's grid.
  const bool registered =
      std::any_of(placed.begin(), placed.end(), [](const PlacedEntry& e) { return bool(e.registration); });
  const CropExtents extents = registered ? registered_extents(placed, subpixel) : crop_extents(entries);
  crop.crop_left = extents.left;
  crop.crop_right = extents.right;
  crop.crop_top = extents.top;
  crop.crop_base = extents.base;
  crop.target_rect = target_rect_for(extents);
  const QSize size(crop.target_rect.right, crop.target_rect.bottom);

  // The registered pictures are resampled together first, then every record takes its cut.
  std::vector<Resampling> jobs;
  if (!size.isEmpty())
    for (size_t i = 0; i < chain.size(); ++i) {
      if (!placed[i].registration) continue;
      const tovra::PixelMap map = cut_map(placed.front(), placed[i], extents, subpixel);
      if (!moves_whole_pixels(map) || map.m11 < 0) jobs.push_back({chain[i], *chain[i]->picture, map});
    }
  std::vector<const t_picture*> resampled_records;
  if (!jobs.empty())
    resample_all(this, jobs, size, [&](Resampling& job) {
      if (!job.done) return;
      take_resampling(job.record, std::move(job.picture), job.map);
      job.picture = {};
      resampled_records.push_back(job.record);
    });
  for (t_picture* r : chain)
    if (std::find(resampled_records.begin(), resampled_records.end(), r) == resampled_records.end())
      cut_record(r);
  // The canvas shows the image the list selects, so that stepping goes on from the image seen.
  if (set.current_index >= 0 && set.current_index < set.image_count) {
    image_list_box->select_only(set.current_index);
    show_record(record_at(set.current_index));
  }
  keep_display_copies();  // the cuts are new pictures
}

void Ttovra_form::take_resampling(t_picture* record, tovra::Picture picture, const tovra::PixelMap& map) {
  *record->picture = std::move(picture);
  // The point stands at the same pixel of every cut.
  record->point_in_cut = QPoint(crop.crop_left, crop.crop_top);
  record->resampled_from = as_similarity(map);
}

void Ttovra_form::align_image(t_picture* record) {
  if (cut_record(record)) show_record(record);
}

bool Ttovra_form::cut_record(t_picture* record) {
  if (!record || !record->picture) return false;
  // A target of no positive size cuts nothing: the picture stays as it is.
  if (crop.target_rect.right <= 0 || crop.target_rect.bottom <= 0) return false;
  const CropExtents extents{crop.crop_left, crop.crop_right, crop.crop_top, crop.crop_base};
  const t_picture* first = set.first_aligned && set.first_aligned->picture ? set.first_aligned : record;
  const PlacedEntry entry = placed_entry(record, first);
  QPoint p = entry.pixel;
  if (entry.registration) {
    const tovra::PixelMap map =
        cut_map(placed_entry(first, first), entry, extents, capture.subpixel_registration);
    if (!moves_whole_pixels(map) || map.m11 < 0) {
      take_resampling(
          record, resampled(*record->picture, map, QSize(crop.target_rect.right, crop.target_rect.bottom)),
          map);
      return true;
    }
    // A whole-pixel shift: the picture's pixel under the cut's corner, plus the extents.
    p = QPoint(int(std::lround(map.dx)) + crop.crop_left, int(std::lround(map.dy)) + crop.crop_top);
  }
  crop.source_rect =
      source_rect_for(p.x(), p.y(), {crop.crop_left, crop.crop_right, crop.crop_top, crop.crop_base});
  if (record->picture->data()) {
    // Linear data (FITS, 16-bit) is cut itself and stretched anew, so the cut keeps its values.
    record->picture->cut_data(tovra::CutArea{crop.source_rect.left, crop.source_rect.top,
                                             qint64(crop.target_rect.right) - crop.target_rect.left,
                                             qint64(crop.target_rect.bottom) - crop.target_rect.top});
  } else {
    // Through derive_raster, so that a picture whose samples may be let go keeps that: its cut
    // is made again from the samples decoded again.
    const EdgeRect source = crop.source_rect, target = crop.target_rect;
    if (!record->picture->derive_raster(
            [source, target](const QImage& raster) { return cut_picture(raster, source, target); }))
      return false;
  }
  // A picture resampled before moves by a whole-pixel shift.
  if (record->resampled_from)
    record->resampled_from = record->resampled_from->after(
        tovra::Similarity::shift(QPointF(crop.source_rect.left, crop.source_rect.top)));
  // The point stands at the same pixel of every cut.
  record->point_in_cut = QPoint(crop.crop_left, crop.crop_top);
  return true;
}
