// Opening image files and appending them to the set.

#include <QFileInfo>

#include "codecs/picture_codec.h"
#include "imageset/batch_loading.h"
#include "imageset/paths.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"
#include "widgets/load_progress.h"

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
  if (playback.slide_show || refuse_while_loading()) return;
  tovra::FileRequest request;
  request.default_suffix = "bmp";
  request.initial_dir = places.load_path;
  request.filter = picture_filter;
  request.multiple = true;
  request.preview = true;
  open_image_files(tovra::dialogs().open_files(this, request));
}

// Loads `files` in their order while the window goes on, shows the first as soon as it is in,
// and once all are in shows the last (unless the user went to another image meanwhile) and
// remembers the folder of the first, as a choice in the open dialog does (and a drop on the
// window).  Nothing happens while playback runs.  A failure or a cancel keeps what was loaded;
// a cancel tells nothing.
void Ttovra_form::open_image_files(const QStringList& files) {
  if (playback.slide_show || files.isEmpty() || refuse_while_loading()) return;
  const QString folder = extract_dir(files.first());
  load_in_order(
      files,
      [this, files](int i, std::unique_ptr<tovra::Picture> picture) {
        append_image(files[i], std::move(picture));
      },
      [this, folder] { places.load_path = folder; });
}

void Ttovra_form::load_in_order(const QStringList& paths,
                                std::function<void(int, std::unique_ptr<tovra::Picture>)> use,
                                std::function<void()> completed) {
  shown_by_load = nullptr;
  auto joined = [this, use = std::move(use)](int i, std::unique_ptr<tovra::Picture> picture) {
    use(i, std::move(picture));
    join_loaded_image();
  };
  auto finished = [this, completed = std::move(completed)](ProgressiveLoad::End how,
                                                           std::exception_ptr failure) {
    load_progress->hide();
    const bool still_on_shown =
        set.current_index >= 0 && shown_by_load && record_at(set.current_index) == shown_by_load;
    shown_by_load = nullptr;
    if (how == ProgressiveLoad::End::completed) {
      // The last image becomes current as after any open, unless the user went elsewhere meanwhile.
      if (set.image_count > 0 && !playback.slide_show && (still_on_shown || set.current_index == -1)) {
        set.current_index = set.image_count - 1;
        show_image();
      }
      if (set.current_index >= 0) set.current_picture = record_at(set.current_index);
      tovra::guarded([&] { completed(); });
    } else if (set.current_index >= 0) {
      set.current_picture = record_at(set.current_index);
    }
    if (failure) tovra::guarded([&] { std::rethrow_exception(failure); });
  };
  loader->start(paths, std::move(joined), std::move(finished));
  if (!loader->active()) return;
  load_progress->place_in(visible_canvas_area());
  load_progress->report(0, paths.size(), QFileInfo(paths.first()).fileName());
  load_progress->show();
}

// The first image of a load is shown as soon as it is in; later ones join the list while the
// user looks at whatever image is current.
void Ttovra_form::join_loaded_image() {
  if (!shown_by_load) {
    set.current_index = set.image_count - 1;
    show_image();
    // Painted now, before the other files' decoding takes the cores.
    if (Image_canvas->isVisible()) Image_canvas->repaint();
    shown_by_load = record_at(set.current_index);
  } else if (set.current_index >= 0) {
    set.current_picture = record_at(set.current_index);
  }
}

bool Ttovra_form::loading() const {
  return loader && loader->active();
}

void Ttovra_form::cancel_load() {
  if (loader) loader->cancel();
}

void Ttovra_form::finish_loading() {
  if (loader) loader->wait_for_end();
}

bool Ttovra_form::refuse_while_loading() {
  if (!loading()) return false;
  tovra::dialogs().message(this,
                           "Images are still being loaded. Wait until the load has ended, or cancel "
                           "it, and try again.",
                           tovra::application_title, tovra::MessageIcon::information);
  return true;
}

void Ttovra_form::load_image(const QString& path) {
  append_image(path, std::make_unique<tovra::Picture>(tovra::load_picture(path)));
}

void Ttovra_form::append_image(const QString& path, std::unique_ptr<tovra::Picture> picture,
                               bool fitted_copy) {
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
  if (fitted_copy) keep_display_copy(record);
}
