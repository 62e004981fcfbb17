#include "codecs/animation_export.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "codecs/gif_animation_writer.h"

namespace tovra {

QSize animation_size(QSize first, const AnimationOptions& options) {
  if (options.width <= 0 || options.width >= first.width()) return first;
  const int height = std::max(1, int(std::lround(double(first.height()) * options.width / first.width())));
  return {options.width, height};
}

bool export_animation(const QString& path, int count, const AnimationFrame& frame,
                      const AnimationOptions& options, const AnimationProgress& progress) {
  if (count <= 0)
    throw GifWriteError(
        QString("Cannot write \"%1\": there are no pictures to export").arg(path).toStdString());
  std::unique_ptr<GifAnimationWriter> writer;
  for (int i = 0; i < count; ++i) {
    QImage picture = frame(i);
    if (!writer) {
      if (picture.isNull())
        throw GifWriteError(
            QString("Cannot write \"%1\": the first picture is empty").arg(path).toStdString());
      writer = std::make_unique<GifAnimationWriter>(path, animation_size(picture.size(), options),
                                                    options.delay_ms, options.loop);
    }
    // The writer fits frames of another size itself, smoothly; a frame of the first frame's size
    // is scaled here so that it fills the animation exactly, whatever rounding its height got.
    const QSize size = animation_size(picture.size(), options);
    if (size != picture.size())
      picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    writer->add_frame(picture);
    if (progress && !progress(i + 1, count)) return false;  // the writer removes its temporary file
  }
  writer->finish();
  return true;
}

}  // namespace tovra
