#pragma once
// Writes an animated GIF one frame at a time, so that memory stays that of one frame however many
// there are.  The file is written under a temporary name beside the target and takes its name only
// when finish() succeeds: an export that fails or is abandoned leaves no partial file.

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <stdexcept>

namespace tovra {

// A failure to write an animation; the message names the file and the reason.
class GifWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GifAnimationWriter {
 public:
  // Opens the temporary file and writes the header: a `size` screen, every frame shown for
  // `delay_ms` (see gif_delay_units), repeating forever when `loop` is set and played once otherwise.
  // Throws GifWriteError when the file cannot be created or the size is not possible in a GIF.
  GifAnimationWriter(const QString& path, QSize size, int delay_ms, bool loop = true);
  // Without a successful finish(), removes the temporary file.
  ~GifAnimationWriter();
  GifAnimationWriter(const GifAnimationWriter&) = delete;
  GifAnimationWriter& operator=(const GifAnimationWriter&) = delete;

  // Appends a frame.  A frame of another size is scaled smoothly to fit inside the screen, keeping its
  // proportions, and centred on black; transparent parts show black.  A grey frame (red, green and
  // blue equal in every pixel) keeps its exact grey levels; a grey frame with coloured marks keeps
  // its greys and draws the marks in palette entries of their own; a frame of at most 256 colours
  // keeps them exactly; other colour frames get a dithered median-cut palette of their own.  Throws
  // GifWriteError on a failed write, a null frame, or after finish() or an earlier failure.
  void add_frame(const QImage& frame);
  // Completes the file and gives it its name.  Throws GifWriteError when no frame was added or the
  // file cannot be completed; the temporary file is then removed.
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A frame delay in the GIF's units of 1/100 s: `delay_ms` rounded to the nearest unit, but at least 2
// (20 ms), since many viewers replace shorter delays by a slow default, and at most 65535.
int gif_delay_units(int delay_ms);

}  // namespace tovra
