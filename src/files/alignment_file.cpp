// The alignment file: an image set with its points and crop extents, as INI text.  Section
// "main" holds the count, the crop extents and the image directory; one section "pic_N" per
// record, in load order, holds its name, its mark and, when marked, its point and offsets, and
// the place of a moving object marked in it (object_x, object_y), which older readers pass by.
// An image placed by Find the other points also keeps its registration: the point's sub-pixel
// place in the picture (fx, fy) with the turn and scale from the reference (angle, scale);
// readers that pass these by still cut the set at the whole pixels x and y.  An image given world
// coordinates by Solve sky position keeps them as FITS cards (wcs_cards, wcs_1, wcs_2, ...) with
// the size of its picture as loaded (wcs_size), so that the set has its sky coordinates again
// when it is opened, without solving again.

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "alignment/alignment_geometry.h"
#include "files/file_names.h"
#include "imageset/batch_loading.h"
#include "imageset/paths.h"
#include "imaging/sky/sky_wcs.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "objects/object_marks.h"
#include "pictures/pictures.h"
#include "platform/ini_file.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/image_canvas.h"

namespace {

constexpr const char* alignment_filter =
    "Alignment files|*.tvr|IniFile|*.ini|Text|*.txt|All (*.tvr;*.ini;*.txt)|*.tvr;*.ini;*.txt";

// Offered so that a name typed without extension gives a file that the first filter shows.
constexpr const char* alignment_extension = "tvr";

QString picture_section(int n) {
  return "pic_" + QString::number(n);
}

// The numbers N of the file's "pic_N" sections (spelled as the program writes them) from 1 to
// `count`, in increasing order.  Only the sections the file holds are read, so that a huge
// "count" over a few sections costs nothing.
std::vector<int> picture_numbers(const tovra::IniFile& ini, int count) {
  std::vector<int> numbers;
  for (const QString& name : ini.section_names()) {
    if (!name.startsWith("pic_", Qt::CaseInsensitive)) continue;
    bool ok = false;
    const int n = name.mid(4).toInt(&ok);
    if (ok && n >= 1 && n <= count && picture_section(n).compare(name, Qt::CaseInsensitive) == 0)
      numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// By the rules of Align a cut is never larger than the pictures it was taken from; extents that
// make one larger than the largest picture of the chain come from a damaged file, and would only
// fill memory with black.  The cut that the reading defaults make stands for missing extents
// and is allowed whatever the pictures.
void check_cut_size(const QString& file_name, const EdgeRect& target, QSize largest, QSize by_default) {
  if (target.right <= 0 || target.bottom <= 0) return;  // nothing is cut
  const QSize allowed = largest.expandedTo(by_default);
  if (target.right <= allowed.width() && target.bottom <= allowed.height()) return;
  throw std::runtime_error(QString("The alignment file %1 is damaged: its crop extents make cuts of %2 x %3 "
                                   "pixels, larger than its pictures (at most %4 x %5)")
                               .arg(file_name)
                               .arg(target.right)
                               .arg(target.bottom)
                               .arg(largest.width())
                               .arg(largest.height())
                               .toStdString());
}

// An empty name is no directory (the current one would otherwise be taken for it).
bool directory_exists(const QString& dir) {
  return !dir.isEmpty() && QFileInfo(dir).isDir();
}

// A stored directory written without its trailing '/' still joins with the names.
QString with_separator(const QString& dir) {
  return dir.endsWith('/') ? dir : dir + '/';
}

// The registration of a section.  Keys that are missing, not numbers, or that no longer agree
// with the whole-pixel point (a file edited since) leave the record placed at its whole pixel.
std::optional<Registration> read_registration(const tovra::IniFile& ini, const QString& section,
                                              const t_picture& record) {
  const auto fx = ini.read_number(section, "fx"), fy = ini.read_number(section, "fy");
  if (!fx || !fy) return std::nullopt;
  const double degrees = ini.read_number(section, "angle").value_or(0);
  const double scale = ini.read_number(section, "scale").value_or(1);
  if (!(scale > 0.5 && scale < 2)) return std::nullopt;
  const qint64 px = qint64(record.x) - record.offset_left, py = qint64(record.y) - record.offset_top;
  if (std::floor(*fx) != double(px) || std::floor(*fy) != double(py)) return std::nullopt;
  return Registration{{*fx, *fy}, std::remainder(degrees, 360.0), scale};
}

void write_registration(tovra::IniFile& ini, const QString& section, const Registration& r) {
  ini.write_string(section, "fx", QString::number(r.point.x(), 'f', 4));
  ini.write_string(section, "fy", QString::number(r.point.y(), 'f', 4));
  ini.write_string(section, "angle", QString::number(r.degrees, 'f', 6));
  ini.write_string(section, "scale", QString::number(r.scale, 'f', 7));
}

// More cards than any solver writes (a SIP fit of order 9 in both directions is about 120).
constexpr int most_wcs_cards = 400;

QString size_text(QSize size) {
  return QString("%1x%2").arg(size.width()).arg(size.height());
}

void write_solved_wcs(tovra::IniFile& ini, const QString& section, const t_picture& record) {
  QStringList cards;
  for (const QString& card : record.solved_wcs) {
    // Blanks at a card's end are padding; a card the file cannot hold (a line break) is no card.
    QString kept = card;
    while (kept.endsWith(' ')) kept.chop(1);
    if (!kept.isEmpty() && tovra::ini_can_hold(kept)) cards << kept;
  }
  if (cards.isEmpty() || cards.size() > most_wcs_cards) return;
  ini.write_string(section, "wcs_size", size_text(record.loaded_size));
  ini.write_integer(section, "wcs_cards", int(cards.size()));
  for (int i = 0; i < cards.size(); ++i) ini.write_string(section, "wcs_" + QString::number(i + 1), cards[i]);
}

// The solved world coordinates kept for `record`, where they still fit its picture: kept for a
// picture of the same size, every card present, and giving a world coordinate system.  Anything
// else (the file was replaced by another picture, the keys were edited) leaves the image without
// them, as before it was solved.
void read_solved_wcs(const tovra::IniFile& ini, const QString& section, t_picture& record) {
  const int count = ini.read_integer(section, "wcs_cards", 0);
  if (count <= 0 || count > most_wcs_cards) return;
  if (ini.read_string(section, "wcs_size", {}) != size_text(record.loaded_size)) return;
  QStringList cards;
  for (int i = 1; i <= count; ++i) {
    const QString card = ini.read_string(section, "wcs_" + QString::number(i), {});
    if (card.isEmpty() || card.size() > 80) return;
    cards << card.leftJustified(80, ' ');
  }
  if (tovra::SkyWcs::shared_from_cards(cards)) record.solved_wcs = cards;
}

std::string unsavable_name_message(const QString& name) {
  return QString(
             "The alignment file cannot be saved: the name \"%1\" holds a line break, which an "
             "alignment file cannot keep. Rename the file or folder without the line break and "
             "load the picture again.")
      .arg(QString(name).replace('\n', "\\n").replace('\r', "\\r"))
      .toStdString();
}

}  // namespace

void Ttovra_form::read_buttonClick() {
  if (refuse_while_loading()) return;
  default_x = 320;
  default_y = 240;
  if (playback.slide_show) return;
  tovra::FileRequest request;
  request.initial_dir = places.load_path;
  request.default_suffix = alignment_extension;
  request.filter = alignment_filter;
  const QStringList files = tovra::dialogs().open_files(this, request);
  if (files.isEmpty()) return;
  open_alignment_file(files.first());
}

// `file_name` is a full path from the dialog, or the command line's argument as typed: a
// relative name is taken against the current directory, both here and for the image directory.
void Ttovra_form::read_file(const QString& file_name) {
  const QFileInfo file(file_name);
  if (!file.isFile() || !file.isReadable()) {
    tovra::error("Cant open : " + file_name);
    return;
  }
  const auto file_ini = std::make_shared<const tovra::IniFile>(file_name);
  const tovra::IniFile& ini = *file_ini;
  const int count = ini.read_integer("main", "count", 0);
  // The extents take the file's values at once, before the directory is known.
  crop.crop_left = ini.read_integer("main", "left", default_x);
  crop.crop_right = ini.read_integer("main", "right", default_y);
  crop.crop_top = ini.read_integer("main", "top", default_x);
  crop.crop_base = ini.read_integer("main", "base", default_y);
  const QString stored = ini.read_string("main", "path", set.image_dir);
  QString dir;
  if (directory_exists(stored)) {
    dir = with_separator(stored);
  } else {
    // The set may have moved together with its alignment file (or come from another system,
    // as "C:\sky\" does): its images are looked for beside the file.
    dir = image_dir_from_file_name(file_name, QDir::currentPath());
    if (!directory_exists(dir)) {
      tovra::error("Cant locate directory : " + dir);
      return;
    }
  }
  // Remembered as a full path, so that it still holds when the current directory changes.
  const QString folder = extract_dir(file.absoluteFilePath());
  if (count <= 0) {
    set.current_index = set.image_count - 1;
    show_image();
    places.load_path = folder;
    return;
  }
  // The images load while the window goes on; a cancelled reading keeps the images read so far,
  // as a failure does, but tells nothing, and the folder is remembered only once all are in.
  read_pictures(file_ini, dir, count, [this, folder] { places.load_path = folder; });
}

// Replaces the set by the images of sections pic_1 to pic_<last>, cutting each marked one at
// once.  The images are decoded in parallel and join the set in the file's order while the window
// goes on.  A failure to load an image, or extents too large for the marked images, end the
// reading there, keeping the images read before; so does a cancel.  `completed` runs once every
// image is in.
void Ttovra_form::read_pictures(std::shared_ptr<const tovra::IniFile> file_ini, const QString& dir, int last,
                                std::function<void()> completed) {
  const tovra::IniFile& ini = *file_ini;
  delete_images(true);
  set.clear_aligned();
  capture.target_picture = nullptr;
  set.first_picture = nullptr;
  set.current_picture = nullptr;
  // Extents read from a file may be anything: their sums are clamped rather than left to overflow.
  crop.target_rect = target_rect_for({crop.crop_left, crop.crop_right, crop.crop_top, crop.crop_base});
  QStringList sections, paths;
  for (const int n : picture_numbers(ini, last)) {
    const QString name = ini.read_string(picture_section(n), "name", {});
    if (name.isEmpty()) continue;
    sections << picture_section(n);
    paths << image_path_for_name(dir, name);
  }
  auto largest = std::make_shared<QSize>();  // of the marked pictures read so far, as loaded
  auto use = [this, file_ini, sections, paths, largest](int i, std::unique_ptr<tovra::Picture> picture) {
    const tovra::IniFile& ini = *file_ini;
    const QString& section = sections[i];
    const bool aligned = ini.read_bool(section, "aligned", false);
    if (aligned) {
      *largest = largest->expandedTo(picture->size());
      check_cut_size(ini.path(), crop.target_rect, *largest,
                     QSize(default_x + default_y, default_x + default_y));
    }
    // A marked picture is cut at once: a fitted copy of the uncut picture would be thrown away.
    append_image(paths[i], std::move(picture), !aligned);
    t_picture* record = set.current_picture;
    read_solved_wcs(ini, section, *record);
    record->aligned = aligned;
    if (record->aligned) {
      record->x = ini.read_integer(section, "x", default_x);
      record->y = ini.read_integer(section, "y", default_y);
      record->offset_top = ini.read_integer(section, "top", 0);
      record->offset_left = ini.read_integer(section, "left", 0);
      record->registration = read_registration(ini, section, *record);
      read_object_mark(ini, section, *record);  // before the cut, in the pixels of the file's picture
      set.append_aligned(record);
      // Cut without being shown: the load shows its first image, and the user may be looking at
      // another one meanwhile.
      cut_record(record);
      keep_display_copy(record);
    } else {
      record->x = 0;
      record->y = 0;
      read_object_mark(ini, section, *record);
    }
  };
  load_in_order(paths, std::move(use), std::move(completed));
}

void Ttovra_form::write_buttonClick() {
  if (refuse_while_loading()) return;
  int count = 0;
  for (const t_picture* record = set.first_picture; record; record = record->next) ++count;
  if (count == 0 || playback.slide_show) return;
  // A name is one line of the file: one holding a line break could not be read back (and would
  // plant lines of its own), so such a set is refused before a name is asked for.
  if (!tovra::ini_can_hold(set.image_dir)) throw std::runtime_error(unsavable_name_message(set.image_dir));
  for (const t_picture* record = set.first_picture; record; record = record->next) {
    const QString name = stored_image_name(set.image_dir, record->dir, record->name);
    if (!tovra::ini_can_hold(name)) throw std::runtime_error(unsavable_name_message(name));
  }
  tovra::FileRequest request;
  request.file_name = proposed_file_name(set.first_picture->name);
  request.initial_dir = places.save_path;
  request.default_suffix = alignment_extension;
  request.filter = alignment_filter;
  request.confirm_overwrite = true;
  const QString chosen = tovra::dialogs().save_file(this, request);
  if (chosen.isEmpty()) return;
  refuse_to_replace_pictures({chosen}, "The alignment file was not saved.");

  // Started empty, so the new file holds only what is written now; the old one is replaced
  // only once the new one is complete.
  tovra::IniFile ini(chosen, tovra::IniFile::Start::empty);
  ini.write_integer("main", "count", count);
  ini.write_integer("main", "left", crop.crop_left);
  ini.write_integer("main", "right", crop.crop_right);
  ini.write_integer("main", "top", crop.crop_top);
  ini.write_integer("main", "base", crop.crop_base);
  ini.write_string("main", "path", set.image_dir);
  int n = 0;
  for (const t_picture* record = set.first_picture; record; record = record->next) {
    const QString section = picture_section(++n);
    ini.write_string(section, "name", stored_image_name(set.image_dir, record->dir, record->name));
    ini.write_bool(section, "aligned", record->aligned);
    if (record->aligned) {
      ini.write_integer(section, "x", record->x);
      ini.write_integer(section, "y", record->y);
      ini.write_integer(section, "left", record->offset_left);
      ini.write_integer(section, "top", record->offset_top);
      if (record->registration) write_registration(ini, section, *record->registration);
    }
    write_object_mark(ini, section, *record);
    write_solved_wcs(ini, section, *record);
  }
  ini.save();
  places.save_path = extract_dir(chosen);
  remember_alignment_file(chosen);
}
