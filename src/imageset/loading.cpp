// Opening image files and appending them to the set.

#include "codecs/picture_codec.h"
#include "imageset/batch_loading.h"
#include "imageset/paths.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "widgets/dialogs.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

// The open dialog's picture filter: every kind the program reads, with upper-case names too.
constexpr const char* picture_filter =
    "All (*.bmp;*.ico;*.emf;*.wmf;*.jpg;*.jpeg;*.fits;*.fit;*.fts;*.png;*.tif;*.tiff;*.xisf;"
    "*.cr2;*.cr3;*.nef;*.arw;*.raf;*.orf;*.rw2;*.pef;*.dng)|"
    "*.bmp;*.ico;*.emf;*.wmf;*.jpg;*.jpeg;*.fits;*.fit;*.fts;*.png;*.tif;*.tiff;*.xisf;"
    "*.cr2;*.cr3;*.nef;*.arw;*.raf;*.orf;*.rw2;*.pef;*.dng;"
    "*.BMP;*.ICO;*.EMF;*.WMF;*.JPG;*.JPEG;*.FITS;*.FIT;*.FTS;*.PNG;*.TIF;*.TIFF;*.XISF;"
    "*.CR2;*.CR3;*.NEF;*.ARW;*.RAF;*.ORF;*.RW2;*.PEF;*.DNG|"
    "Bitmaps (*.bmp)|*.bmp;*.BMP|Icons (*.ico)|*.ico;*.ICO|"
    "Enhanced Metafiles (*.emf)|*.emf;*.EMF|Metafiles (*.wmf)|*.wmf;*.WMF|"
    "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg;*.JPG;*.JPEG|"
    "FITS images (*.fits;*.fit;*.fts)|*.fits;*.fit;*.fts;*.FITS;*.FIT;*.FTS|"
    "PNG images (*.png)|*.png;*.PNG|TIFF images (*.tif;*.tiff)|*.tif;*.tiff;*.TIF;*.TIFF|"
    "Camera raw files (*.cr2;*.cr3;*.nef;*.arw;*.raf;*.orf;*.rw2;*.pef;*.dng)|"
    "*.cr2;*.cr3;*.nef;*.arw;*.raf;*.orf;*.rw2;*.pef;*.dng;"
    "*.CR2;*.CR3;*.NEF;*.ARW;*.RAF;*.ORF;*.RW2;*.PEF;*.DNG|"
    "XISF images (*.xisf)|*.xisf;*.XISF";

}  // namespace

void Ttovra_form::add_buttonClick() {
  if (playback.slide_show) return;
  tovra::FileRequest request;
  request.default_suffix = "bmp";
  request.initial_dir = places.load_path;
  request.filter = picture_filter;
  request.multiple = true;
  request.preview = true;
  open_image_files(tovra::dialogs().open_files(this, request));
}

// Loads `files` in their order, shows the last and remembers the folder of the first, as a choice
// in the open dialog does (and a drop on the window).  Nothing happens while playback runs.  A
// cancelled load keeps what it loaded, as a failure does, but tells nothing.
void Ttovra_form::open_image_files(const QStringList& files) {
  if (playback.slide_show || files.isEmpty()) return;
  if (!load_in_order(this, Image_canvas, files, [&](int i, std::unique_ptr<tovra::Picture> picture) {
        append_image(files[i], std::move(picture));
      }))
    return;
  set.current_index = set.image_count - 1;
  show_image();
  places.load_path = extract_dir(files.first());
}

void Ttovra_form::load_image(const QString& path) {
  append_image(path, std::make_unique<tovra::Picture>(tovra::load_picture(path)));
}

void Ttovra_form::append_image(const QString& path, std::unique_ptr<tovra::Picture> picture) {
  const SplitPath parts = split_image_path(path);
  set.image_dir = parts.dir;
  t_picture* last = set.first_picture;
  while (last && last->next) last = last->next;
  auto* record = new t_picture(last, std::move(picture));
  set.current_picture = record;
  record->name = parts.name;
  record->dir = parts.dir;
  note_exposure_time(record);
  if (!set.first_picture) set.first_picture = record;
  image_list_box->add_object(parts.name, record);
  ++set.image_count;
  keep_display_copy(record);
}
