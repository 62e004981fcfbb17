#include "imageset/paths.h"

QString extract_dir(const QString& path) {
  const int last = path.lastIndexOf('/');
  return last >= 1 ? path.left(last) : QString();
}

SplitPath split_image_path(const QString& path) {
  const int last = path.lastIndexOf('/');
  return {path.left(last + 1), path.mid(last + 1)};
}
