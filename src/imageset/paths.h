#pragma once
// Directory parts of paths, with '/' as the separator.

#include <QString>

// The path up to, not including, its last '/', where the first character is never taken as that
// separator: "/obs/m31.bmp" gives "/obs", "/m31.bmp" and "m31.bmp" give "".
QString extract_dir(const QString& path);

// Splits `path` into its directory with the trailing '/' (empty when there is none) and its bare
// file name.
struct SplitPath {
  QString dir;
  QString name;
};
SplitPath split_image_path(const QString& path);
