#pragma once
// The blink as an animated GIF: a sequence of pictures, each shown for the playback interval, made
// smaller when asked.  The frames are asked for one at a time, so that a long set never has all
// its frames in memory at once, and the caller can show progress and cancel between frames.

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace tovra {

struct AnimationOptions {
  int delay_ms = 1000;  // how long each frame shows (the playback interval)
  // The animation's width: every frame scaled down smoothly to it, keeping its proportions.  0, or a
  // width not below the first frame's, keeps the first frame's size.
  int width = 0;
  bool loop = true;
};

// The size of an animation whose first frame is `first` under `options`.
QSize animation_size(QSize first, const AnimationOptions& options);

// The frame of index `i`, 0 to count - 1, as a raster.
using AnimationFrame = std::function<QImage(int i)>;
// Called after each frame is written with how many are written and how many there are; returning
// false cancels the export.
using AnimationProgress = std::function<bool(int written, int count)>;

// Writes frames 0 to `count` - 1 to `path` as an animated GIF of animation_size(first frame's size).
// Frames of another size than the first are fitted inside it, centred on black.  Returns true when
// the file is written, false when `progress` cancelled it; a cancelled or failed export leaves no
// file.  Throws GifWriteError on a failure to write, and when `count` is not positive.
bool export_animation(const QString& path, int count, const AnimationFrame& frame,
                      const AnimationOptions& options, const AnimationProgress& progress = {});

}  // namespace tovra
