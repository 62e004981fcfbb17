// Export of the cut images as numbered files, in the order of the list.

#include <QDir>
#include <stdexcept>

#include "codecs/picture_codec.h"
#include "codecs/picture_writer.h"
#include "files/file_names.h"
#include "imageset/paths.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "sky/record_sky.h"
#include "widgets/dialogs.h"

namespace {

constexpr const char* export_filter =
    "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
    "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";

}  // namespace

void Ttovra_form::export_buttonClick() {
  if (refuse_while_loading()) return;
  if (set.image_count == 0) return;
  tovra::FileRequest request;
  request.title = "Export images";
  request.filter = export_filter;
  request.default_suffix = tovra::native_extension(tovra::PictureKind::bitmap);
  request.initial_dir = places.save_path;
  const QString chosen = tovra::dialogs().save_file(this, request);
  if (chosen.isEmpty()) return;
  export_images(chosen);
}

void Ttovra_form::refuse_to_replace_pictures(const QStringList& targets, const QString& consequence) const {
  QStringList pictures;
  for (const t_picture* record = set.first_picture; record; record = record->next)
    pictures << record->dir + record->name;
  const QString picture = first_picture_among(targets, pictures);
  if (picture.isEmpty()) return;
  throw std::runtime_error(QString("%1 is a picture of the loaded set, and pictures are never written over. "
                                   "%2 Choose another name.")
                               .arg(QDir::toNativeSeparators(picture), consequence)
                               .toStdString());
}

// Each picture is written in its own format; the chosen extension only names the files.  Other
// files of those names are replaced, but none is written when one of the names is a picture of
// the set (a camera's field-1.fits exported as field.fits).  A file that cannot be written ends
// the export there, with the earlier files kept.
QStringList Ttovra_form::export_images(const QString& chosen) {
  const QStringList names =
      export_file_names(chosen, set.image_count, tovra::native_extension(tovra::PictureKind::bitmap));
  refuse_to_replace_pictures(names, "Nothing was exported.");
  for (int k = 0; k < names.size(); ++k) tovra::save_picture(exported_picture(*record_at(k)), names[k]);
  places.save_path = extract_dir(chosen);
  return names;
}
