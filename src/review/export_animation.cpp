// File, Export animation: the set in list order as an animated GIF, each frame as the canvas
// shows the image (cut when aligned, through the set's stretch or as a difference when these are
// on) with the overlays shown, scaled down to a chosen width, shown for the playback interval.

#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

#include "codecs/animation_export.h"
#include "codecs/gif_animation_writer.h"
#include "imageset/paths.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "playback/playback_rules.h"
#include "widgets/application.h"
#include "widgets/canvas_geometry.h"
#include "widgets/dialogs.h"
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
  const int picture_width = std::max(1, first->picture->width());
  tovra::NumberRequest size_request;
  size_request.title = "Export animation";
  size_request.label =
      QString("Width of the animation in pixels (the first image is %1 wide):").arg(picture_width);
  size_request.minimum = std::min(smallest_width, picture_width);
  size_request.maximum = picture_width;
  const int wanted = review.animation_width > 0 ? review.animation_width : proposed_width_cap;
  size_request.value = std::clamp(wanted, size_request.minimum, picture_width);
  const std::optional<int> width = tovra::dialogs().number(this, size_request);
  if (!width) return;

  tovra::FileRequest request;
  request.title = "Export animation";
  request.file_name = QFileInfo(first->name).completeBaseName() + ".gif";
  request.initial_dir = places.save_path;
  request.default_suffix = "gif";
  request.filter = "Animated GIF (*.gif)|*.gif;*.GIF";
  request.confirm_overwrite = true;
  const QString chosen = tovra::dialogs().save_file(this, request);
  if (chosen.isEmpty()) return;
  refuse_to_replace_pictures({chosen}, "The animation was not written.");
  review.animation_width = *width;
  places.save_path = extract_dir(chosen);
  export_animation_to(chosen, *width);
}

// Writes the animation; a failure to write is told in an error box and leaves no file, as does
// Cancel in the progress box.
bool Ttovra_form::export_animation_to(const QString& path, int width) {
  const int count = set.image_count;
  if (count <= 0 || !record_at(0) || !record_at(0)->picture) return false;
  tovra::AnimationOptions options;
  options.delay_ms = interval_ms(interval_edit->text(), playback.interval_scale);
  options.width = width;
  options.loop = true;
  // Every frame is drawn at the animation's own size, so that the overlays' letters and marks
  // keep their size on screen however far the pictures are scaled down.
  const QSize size = tovra::animation_size(record_at(0)->picture->size(), options);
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
          return animation_frame(record_at(i), size);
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
