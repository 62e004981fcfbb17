#pragma once
// Helpers shared by the tests: picture files written on the fly, and the source tree's path.

#include <QColor>
#include <QImage>
#include <QString>

// Writes a `width` x `height` picture filled with `fill` to `path` in the format its extension
// names (bmp, jpg, ico, png); returns `path`.
QString write_picture(const QString& path, int width, int height, QColor fill = Qt::darkBlue);

// A picture with a distinct colour in every pixel, so that cuts and copies can be checked pixel
// for pixel.
QImage gradient_picture(int width, int height);

// The path of a file in the source tree.
QString source_path(const QString& relative);

// While it lives, no file of this process can grow beyond `bytes`: writes past it fail as they
// do on a full disk (for root as well).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  long saved_limit_;
  void (*saved_handler_)(int);
};
