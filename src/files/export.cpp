// Export of the cut images as numbered files, in the order of the list.

#include "codecs/picture_codec.h"
#include "codecs/picture_writer.h"
#include "files/file_names.h"
#include "imageset/paths.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "widgets/dialogs.h"

namespace {

constexpr const char* export_filter =
    "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
    "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";

}  // namespace

void Ttovra_form::export_buttonClick() {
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

// Each picture is written in its own format; the chosen extension only names the files.  A
// file that cannot be written ends the export there, with the earlier files kept.
QStringList Ttovra_form::export_images(const QString& chosen) {
  const QStringList names =
      export_file_names(chosen, set.image_count, tovra::native_extension(tovra::PictureKind::bitmap));
  for (int k = 0; k < names.size(); ++k) tovra::save_picture(*record_at(k)->picture, names[k]);
  places.save_path = extract_dir(chosen);
  return names;
}
