// File, Export animation: the set in list order as an animated GIF, each frame as the canvas
// shows the image (cut when aligned, through the set's stretch or as a difference when these are
// on) with the overlays shown, scaled down to a chosen width, shown for the playback interval.
// Export animation of the view does the same for the part of each picture in view at the
// canvas's zoom and place.

#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

#include "codecs/animation_export.h"
#include "codecs/gif_animation_writer.h"
#include "imageset/paths.h"
#include "imaging/display_data.h"
#include "imaging/picture.h"
#include "imaging/stretch.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "playback/playback_rules.h"
#include "widgets/application.h"
#include "widgets/canvas_geometry.h"
#include "widgets/dialogs.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

// The width proposed at first: the pictures' own, but no wider than an animation that is
// pleasant to share.
constexpr int proposed_width_cap = 800;
constexpr int smallest_width = 16;

// The playback interval in milliseconds, as the timer would take it; a field that holds no
// number counts as its default of one unit.
int interval_ms(const QString& text, int scale) {
  qint32 units = 1;
  try {
    units = tovra::str_to_int(text);
  } catch (const tovra::ConversionError&) {
  }
  return int(std::min<quint32>(tovra::timer_period(units, scale), quint32(std::numeric_limits<int>::max())));
}

}  // namespace

void Ttovra_form::export_animation_itemClick() {
  if (refuse_while_loading()) return;
  if (set.image_count <= 0) return;
  const t_picture* first = record_at(0);
  if (!first || !first->picture) return;
  const QString chosen = ask_animation(first->picture->width(), "first image");
  if (!chosen.isEmpty()) export_animation_to(chosen, review.animation_width);
}

void Ttovra_form::export_view_animation_itemClick() {
  if (refuse_while_loading()) return;
  if (set.image_count <= 0 || !record_at(0) || !record_at(0)->picture) return;
  const QRect region = animation_view_region();
  if (region.isEmpty()) return;
  const QString chosen = ask_animation(region.width(), "view");
  if (!chosen.isEmpty()) export_view_animation_to(chosen, review.animation_width);
}

// Asks for the width (up to `full_width`, that of the `source` named in the question) and the file;
// the file's name, or empty when either is cancelled.  The width is kept for the next export.
QString Ttovra_form::ask_animation(int full_width, const QString& source) {
  full_width = std::max(1, full_width);
  tovra::NumberRequest size_request;
  size_request.title = "Export animation";
  size_request.label =
      QString("Width of the animation in pixels (the %1 is %2 wide):").arg(source).arg(full_width);
  size_request.minimum = std::min(smallest_width, full_width);
  size_request.maximum = full_width;
  const int wanted = review.animation_width > 0 ? review.animation_width : proposed_width_cap;
  size_request.value = std::clamp(wanted, size_request.minimum, full_width);
  const std::optional<int> width = tovra::dialogs().number(this, size_request);
  if (!width) return {};

  tovra::FileRequest request;
  request.title = "Export animation";
  request.file_name = QFileInfo(record_at(0)->name).completeBaseName() + ".gif";
  request.initial_dir = places.save_path;
  request.default_suffix = "gif";
  request.filter = "Animated GIF (*.gif)|*.gif;*.GIF";
  request.confirm_overwrite = true;
  const QString chosen = tovra::dialogs().save_file(this, request);
  if (chosen.isEmpty()) return {};
  refuse_to_replace_pictures({chosen}, "The animation was not written.");
  review.animation_width = *width;
  places.save_path = extract_dir(chosen);
  return chosen;
}

// Writes the animation; a failure to write is told in an error box and leaves no file, as does
// Cancel in the progress box.
bool Ttovra_form::export_animation_to(const QString& path, int width) {
  if (set.image_count <= 0 || !record_at(0) || !record_at(0)->picture) return false;
  return write_animation(
      path, record_at(0)->picture->size(), width,
      [this](const t_picture* record, QSize size) { return animation_frame(record, size); });
}

bool Ttovra_form::export_view_animation_to(const QString& path, int width) {
  if (set.image_count <= 0 || !record_at(0) || !record_at(0)->picture) return false;
  const QRect region = animation_view_region();
  if (region.isEmpty()) return false;
  return write_animation(path, region.size(), width, [this, region](const t_picture* record, QSize size) {
    return view_frame(record, region, size);
  });
}

bool Ttovra_form::write_animation(const QString& path, QSize full_size, int width, const FrameMaker& make) {
  const int count = set.image_count;
  tovra::AnimationOptions options;
  options.delay_ms = interval_ms(interval_edit->text(), playback.interval_scale);
  options.width = width;
  options.loop = true;
  // Every frame is drawn at the animation's own size, so that the overlays' letters and marks
  // keep their size on screen however far the pictures are scaled down.
  const QSize size = tovra::animation_size(full_size, options);
  options.width = 0;
  std::unique_ptr<tovra::Progress> progress = tovra::dialogs().progress(this, "Exporting animation", count);
  const auto text = [&](int i) {
    return QString("Writing frame %1 of %2: %3").arg(i + 1).arg(count).arg(record_at(i)->name);
  };
  try {
    return tovra::export_animation(
        path, count,
        [&](int i) {
          progress->report(i, text(i));
          return make(record_at(i), size);
        },
        options,
        [&](int written, int) { return progress->report(written, text(std::min(written, count - 1))); });
  } catch (const tovra::GifWriteError& failure) {
    progress.reset();  // the error box is not to open under the progress box
    tovra::dialogs().message(this, QString("The animation was not written.\n%1").arg(failure.what()),
                             tovra::application_title, tovra::MessageIcon::stop);
    return false;
  }
}

// The frame of `record`: its picture as the canvas shows it, fitted to `size` as Fit to window
// fits it to the canvas, on black, with the overlays drawn as the canvas draws them.
QImage Ttovra_form::animation_frame(const t_picture* record, QSize size) const {
  QImage frame(size, QImage::Format_RGB32);
  frame.fill(Qt::black);
  if (!record || !record->picture) return frame;
  const tovra::Picture shown = shown_picture(record);
  const tovra::CanvasView view = tovra::make_view(shown.size(), size, tovra::Zoom{}, QPointF());
  QPainter painter(&frame);
  if (!view.placed.isEmpty()) painter.drawImage(view.placed.topLeft(), shown.scaled(view.placed.size()));
  paint_overlays(painter, view, record);
  return frame;
}

QRect Ttovra_form::animation_view_region() const {
  if (Image_canvas->picture_size().isEmpty()) return {};
  return seen_canvas_rect() & Image_canvas->view().placed;
}

// The view of `record`'s picture at the canvas's zoom and place: where the pictures have their
// reference star the view follows it, as stepping does.
tovra::CanvasView Ttovra_form::record_view(const t_picture* record, QSize picture) const {
  const tovra::CanvasView now = Image_canvas->view();
  QPointF centre = tovra::view_centre(now);
  const t_picture* shown =
      display.shown_record && in_set(display.shown_record) ? display.shown_record : nullptr;
  const std::optional<QPointF> here = shown ? view_anchor(shown) : std::nullopt;
  const std::optional<QPointF> there = view_anchor(record);
  if (here && there) centre += *there - *here;
  return tovra::make_view(picture, now.canvas, Image_canvas->zoom(), centre);
}

namespace {

// The pixels `pixels` of `picture` as the canvas shows them, at their own size.
QImage picture_part(const tovra::Picture& picture, const QRect& pixels) {
  if (const tovra::PictureData* data = picture.data())
    return tovra::render_stretched(*data, tovra::physical_stretch(*data, picture.stretch()), QRectF(pixels),
                                   pixels.size());
  return picture.raster().copy(pixels);
}

}  // namespace

// The frame of `record` for the export of the view: the canvas's `region` as the canvas would
// show the record's picture there, with its overlays, scaled to `size`.
QImage Ttovra_form::view_frame(const t_picture* record, const QRect& region, QSize size) const {
  QImage frame(region.size(), QImage::Format_RGB32);
  frame.fill(Qt::black);
  if (record && record->picture) {
    const tovra::Picture shown = shown_picture(record);
    tovra::CanvasView view = record_view(record, shown.size());
    view.placed.translate(-region.topLeft());
    view.canvas = region.size();
    const QRect pixels = tovra::picture_pixels_under(view, QRect(QPoint(0, 0), region.size()));
    QPainter painter(&frame);
    if (!pixels.isEmpty()) {
      const QRect target = tovra::picture_rect_to_canvas(view, QRectF(pixels));
      // Enlarged pixels stay sharp, as on the canvas; reduced ones are averaged.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < pixels.width());
      painter.drawImage(target, picture_part(shown, pixels));
    }
    paint_overlays(painter, view, record);
  }
  if (frame.size() == size) return frame;
  return frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
