// The animation is streamed through giflib into a buffer of our own, which is written to an
// unbuffered QSaveFile whenever it fills and once more before the commit.  QSaveFile writes a
// temporary file and renames it on commit; its own buffer is not used, since a buffered QSaveFile
// loses the error of its final flush (a full disk) and commits a truncated file over the old one.

#include "codecs/gif_animation_writer.h"

#include <gif_lib.h>

#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "codecs/gif_palette.h"
#include "codecs/picture_writer.h"

namespace tovra {

namespace {

constexpr int max_gif_side = 65535;
// giflib hands over a few bytes at a time; they go to the file in pieces of this size.
constexpr qsizetype write_chunk = 64 * 1024;

struct ColourMapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, ColourMapDeleter>;

// A giflib colour table of `colours` (a power of two of them); throws std::bad_alloc when giflib
// cannot allocate it.
ColourMap make_colour_map(const QList<QRgb>& colours) {
  std::vector<GifColorType> entries;
  for (const QRgb c : colours)
    entries.push_back({GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
  ColourMap map(GifMakeMapObject(int(entries.size()), entries.data()));
  if (!map) throw std::bad_alloc();
  return map;
}

QList<QRgb> grey_palette() {
  QList<QRgb> colours;
  for (int level = 0; level < 256; ++level) colours.push_back(qRgb(level, level, level));
  return colours;
}

// `frame` as an opaque Format_RGB32 raster of `size`: scaled to fit and centred on black when its size
// differs, composed over black when it has transparency.
QImage frame_on_screen(const QImage& frame, QSize size) {
  if (frame.size() == size && !frame.hasAlphaChannel()) return frame.convertToFormat(QImage::Format_RGB32);
  QImage screen(size, QImage::Format_RGB32);
  screen.fill(Qt::black);
  const QImage fitted =
      frame.size() == size ? frame : frame.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&screen);
  painter.drawImage(QPoint((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2),
                    fitted);
  return screen;
}

}  // namespace

int gif_delay_units(int delay_ms) {
  return std::clamp((delay_ms + 5) / 10, 2, 65535);
}

struct GifAnimationWriter::State {
  QString path;
  QSize size;
  int delay_units = 2;
  QSaveFile file;
  QByteArray pending;                    // bytes from giflib not yet written to the file
  std::optional<QString> write_failure;  // why a write to the file failed
  GifFileType* gif = nullptr;
  int frames = 0;
  bool open = false;  // the header is written and the file neither finished nor failed

  // Writes the pending bytes to the file; false (with the reason kept) when the file does not take them.
  bool write_pending() {
    if (write_failure) return false;
    write_failure = write_whole(file, pending);
    pending.clear();
    return !write_failure;
  }

  // giflib's output callback: gathers the bytes and writes them once a chunk is full; a failed
  // write makes giflib fail.
  static int write_bytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* state = static_cast<State*>(gif->UserData);
    state->pending.append(reinterpret_cast<const char*>(data), length);
    if (state->pending.size() >= write_chunk && !state->write_pending()) return 0;
    return length;
  }

  // Closes giflib's handle.  Its own write of the trailer goes unchecked, but lands in `pending`,
  // which finish() writes and checks.
  void close_gif() {
    if (gif) EGifCloseFile(gif, nullptr);
    gif = nullptr;
  }

  // Abandons the file and throws the reason, naming the file.
  [[noreturn]] void fail(const QString& reason) {
    open = false;
    close_gif();
    file.cancelWriting();
    throw GifWriteError(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason).toStdString());
  }

  // The reason for a failed giflib call: the file's error when a write failed, else giflib's.
  [[noreturn]] void fail_gif() {
    if (write_failure) fail(*write_failure);
    fail(QString::fromUtf8(GifErrorString(gif ? gif->Error : E_GIF_ERR_NOT_ENOUGH_MEM)));
  }

  void write_header(bool loop);
  void write_frame(const QImage& screen);
};

void GifAnimationWriter::State::write_header(bool loop) {
  int error = 0;
  gif = EGifOpen(this, write_bytes, &error);
  if (!gif) fail(QString::fromUtf8(GifErrorString(error)));
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, make_colour_map(grey_palette()).get()) ==
      GIF_ERROR) {
    fail_gif();
  }
  if (!loop) return;
  // The NETSCAPE2.0 application extension with a repeat count of 0: repeat forever.
  static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType repeat[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, sizeof application, application) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, sizeof repeat, repeat) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif) == GIF_ERROR) {
    fail_gif();
  }
}

void GifAnimationWriter::State::write_frame(const QImage& screen) {
  gif_palette::IndexedFrame indexed = gif_palette::index_frame(screen);
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = delay_units;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR) fail_gif();
  const ColourMap local = indexed.colours.isEmpty() ? nullptr : make_colour_map(indexed.colours);
  if (EGifPutImageDesc(gif, 0, 0, size.width(), size.height(), false, local.get()) == GIF_ERROR) fail_gif();
  for (int y = 0; y < size.height(); ++y) {
    if (EGifPutLine(gif, indexed.indices.data() + size_t(y) * size.width(), size.width()) == GIF_ERROR) {
      fail_gif();
    }
  }
  ++frames;
}

GifAnimationWriter::GifAnimationWriter(const QString& path, QSize size, int delay_ms, bool loop)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.path = path;
  s.size = size;
  s.delay_units = gif_delay_units(delay_ms);
  if (size.width() < 1 || size.height() < 1 || size.width() > max_gif_side || size.height() > max_gif_side) {
    s.fail(QStringLiteral("a GIF cannot be %1 x %2 pixels").arg(size.width()).arg(size.height()));
  }
  s.file.setFileName(path);
  if (!s.file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) s.fail(s.file.errorString());
  try {
    s.write_header(loop);
  } catch (const std::bad_alloc&) {
    s.fail(QStringLiteral("not enough memory"));
  }
  s.open = true;
}

GifAnimationWriter::~GifAnimationWriter() {
  state_->close_gif();
  if (state_->open) state_->file.cancelWriting();
}

void GifAnimationWriter::add_frame(const QImage& frame) {
  State& s = *state_;
  if (!s.open) s.fail(QStringLiteral("the animation is already closed"));
  if (frame.isNull()) s.fail(QStringLiteral("a frame is empty"));
  try {
    s.write_frame(frame_on_screen(frame, s.size));
  } catch (const std::bad_alloc&) {
    s.fail(QStringLiteral("not enough memory"));
  }
}

void GifAnimationWriter::finish() {
  State& s = *state_;
  if (!s.open) s.fail(QStringLiteral("the animation is already closed"));
  if (s.frames == 0) s.fail(QStringLiteral("there are no frames"));
  s.close_gif();
  if (!s.write_pending()) s.fail(*s.write_failure);
  if (!s.file.commit()) s.fail(s.file.errorString());
  s.open = false;
}

}  // namespace tovra
