#include "test_support.h"

#include <sys/resource.h>

#include <QFileInfo>
#include <QImageWriter>
#include <csignal>
#include <stdexcept>

QString write_picture(const QString& path, int width, int height, QColor fill) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(fill);
  QImageWriter writer(path, QFileInfo(path).suffix().toLower().toLatin1());
  if (!writer.write(image)) throw std::runtime_error("cannot write test picture " + path.toStdString());
  return path;
}

QImage gradient_picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 + 16 * (y / 256)) % 256));
  return image;
}

QString source_path(const QString& relative) {
  return QString(TOVRA_SOURCE_DIR) + "/" + relative;
}

FileSizeLimit::FileSizeLimit(long bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  saved_limit_ = long(limit.rlim_cur);
  saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
  limit.rlim_cur = rlim_t(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = rlim_t(saved_limit_);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, saved_handler_);
}
