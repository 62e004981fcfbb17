/*
 * Derives file names by cutting and joining '/'-separated paths; only the export check goes to the
 * disk. An export first gets its numbered names, then has them compared with the loaded pictures
 * by file identity, so a clash is found before anything is written.
 */
#include "files/file_names.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

QString image_dir_from_file_name(const QString& file_name, const QString& current_dir) {
  QString path = file_name;
  // An empty current_dir also gains a '/', so the cut below finds one in every case.
  if (!path.startsWith('/')) path = (current_dir.endsWith('/') ? current_dir : current_dir + '/') + path;
  return path.left(path.lastIndexOf('/') + 1);
}

QString stored_image_name(const QString& path, const QString& image_dir, const QString& name) {
  if (image_dir.isEmpty() || image_dir == path) return name;
  if (path.isEmpty()) return QDir(image_dir).absoluteFilePath(name);
  // Image m31.fits in /sets/b/ is stored as ../b/m31.fits when path is /sets/a/.
  return QDir(path).relativeFilePath(image_dir + name);
}

QString image_path_for_name(const QString& dir, const QString& name) {
  return name.startsWith('/') ? name : dir + name;
}

QString proposed_file_name(const QString& image_name) {
  const int dot = image_name.indexOf('.');
  return dot < 0 ? image_name : image_name.left(dot);
}

QStringList export_file_names(const QString& chosen, int count, const QString& default_extension) {
  const int name_start = chosen.lastIndexOf('/') + 1;
  // For /a.b/m31.x.fits the base is /a.b/m31 and the extension x.fits.
  const int dot = chosen.indexOf('.', name_start);
  const QString base = dot < 0 ? chosen : chosen.left(dot);
  const QString extension = dot < 0 ? default_extension : chosen.mid(dot + 1);
  // With 12 images k = 3 becomes 03, so the names sort in number order.
  const int width = int(QString::number(count).size());
  QStringList names;
  names.reserve(count);
  for (int k = 1; k <= count; ++k)
    names << base + '-' + QString::number(k).rightJustified(width, '0') + '.' + extension;
  return names;
}

namespace {

std::optional<std::pair<dev_t, ino_t>> file_identity(const QString& path) {
  struct stat status {};
  // stat follows symbolic links, and any failure counts as no identity.
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
  return std::pair{status.st_dev, status.st_ino};
}

}  // namespace

QString first_picture_among(const QStringList& targets, const QStringList& pictures) {
  std::vector<std::pair<dev_t, ino_t>> identities;
  for (const QString& picture : pictures)
    if (const auto identity = file_identity(picture)) identities.push_back(*identity);
  for (const QString& target : targets) {
    const auto identity = file_identity(target);
    if (identity && std::find(identities.begin(), identities.end(), *identity) != identities.end())
      return target;
  }
  return {};
}
