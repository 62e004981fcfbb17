// The settings file "tovra.ini": the window's size, position and monitor, the directories the
// dialogs start in, the interval with its unit, the cursor mode, whether points snap to the star
// and the recent alignment files.  Read once while the window is created, written once when it
// closes.  It lies beside a portable copy of the program; an installed program keeps it in the
// user's configuration folder (platform/install_paths.h).

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <utility>

#include "imaging/sample_budget.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "main/window_placement.h"
#include "platform/ini_file.h"
#include "platform/install_paths.h"

namespace {

QList<Monitor> screen_monitors() {
  QList<Monitor> monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens())
    monitors.append({screen->geometry(), screen == primary, screen->availableGeometry()});
  return monitors;
}

// Where the dialogs start before the settings name a folder: the user's Pictures folder when it
// exists, else the home folder; never the program's own folder, which holds no pictures.
QString first_dialog_dir() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  return QDir::homePath();
}

QSize primary_screen_size() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->geometry().size() : QSize();
}

// The largest outer size the window may take at start: that of the room on its monitor (or on the
// primary screen), so that a stored size from a larger screen, or a damaged one, neither puts
// the controls off screen nor asks for a window buffer of gigabytes.
QSize largest_window(int monitor_index, const QList<Monitor>& monitors) {
  if (monitor_index >= 0 && monitor_index < monitors.size()) return monitors[monitor_index].room().size();
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The key of the recent alignment file at `index` (0 the latest): "file1", "file2", ...
QString recent_key(int index) {
  return "file" + QString::number(index + 1);
}

}  // namespace

void Ttovra_form::read_recent_files(const tovra::IniFile& settings_file) {
  places.recent_files.clear();
  for (int i = 0; i < recent_limit; ++i) {
    const QString path = settings_file.read_string("recent", recent_key(i), {});
    if (!path.isEmpty() && !places.recent_files.contains(path)) places.recent_files << path;
  }
  update_recent_menu();
}

void Ttovra_form::set_outer_size(QSize outer) {
  // resize() sets the size inside the window frame; the frame's extent is added back by the
  // window system.  Before the window is first shown the frame is not known and counts as 0.
  const QSize frame_extent = frameGeometry().size() - size();
  resize(outer - frame_extent);
}

void Ttovra_form::place_outer(const QRect& outer) {
  set_outer_size(outer.size());
  move(outer.topLeft());  // a window's position is that of its frame
}

void Ttovra_form::settle_outer_geometry() {
  // The window system tells the frame's extent only once the window is shown; until then the
  // stored outer size was applied as if there were no frame, which would grow the window by the
  // frame at every start.
  if (!pending_outer || frameGeometry().size() == size()) return;
  const QRect outer = *pending_outer;
  pending_outer.reset();
  place_outer(outer);
}

void Ttovra_form::set_cursor_mode(int mode) {
  frame.cursor_mode = mode == 2 ? 2 : 1;
  update_cursor_controls();
}

void Ttovra_form::load_settings() {
  const tovra::IniFile settings_file(tovra::settings_files(places.exe_dir).read);
  const QString start_dir = first_dialog_dir();
  places.load_path = without_trailing_separator(settings_file.read_string("main", "load_path", start_dir));
  places.save_path = without_trailing_separator(settings_file.read_string("main", "save_path", start_dir));

  const QSize before = frameGeometry().size();
  const int height = settings_file.read_integer("main", "height", before.height());
  const int width = settings_file.read_integer("main", "width", before.width());
  const QList<Monitor> monitors = screen_monitors();
  const int stored_monitor = settings_file.read_integer("main", "monitor", -1);
  // A stored size larger than the room on the monitor is cut to it; one below the window's
  // minimum is raised to that.
  const int monitor_index = choose_monitor(stored_monitor, monitors, QSize(), QSize()).monitor_index;
  update_minimum_size();
  set_outer_size(QSize(width, height).boundedTo(largest_window(monitor_index, monitors)));
  const QSize outer = frameGeometry().size();

  const MonitorChoice choice = choose_monitor(stored_monitor, monitors, outer, primary_screen_size());
  places.monitor_index = choice.monitor_index;
  const int left = settings_file.read_integer("main", "left", choice.default_position.x());
  const int top = settings_file.read_integer("main", "top", choice.default_position.y());

  msec_check->setChecked(settings_file.read_bool("controls", "show_milliseconds", false));
  const int interval_default = msec_check->isChecked() ? 1000 : 1;
  interval_edit->setText(
      QString::number(settings_file.read_integer("controls", "interval_edit", interval_default)));
  set_cursor_mode(settings_file.read_integer("controls", "align_type", 1));
  set_snap_to_star(settings_file.read_bool("controls", "snap_to_star", true));
  set_subpixel_registration(settings_file.read_bool("controls", "subpixel_registration", true));
  set_relative_to_sky(settings_file.read_bool("controls", "relative_to_sky", true));
  parse_interval();
  read_recent_files(settings_file);
  // Megabytes of decoded pictures kept before their full samples are let go; 0 or none for a
  // quarter of the machine's memory.
  tovra::set_picture_memory_budget(
      qint64(std::max(0, settings_file.read_integer("memory", "picture_budget_mb", 0))) << 20);

  QPoint position(left, top);
  if (places.monitor_index >= 0 && places.monitor_index < monitors.size())
    position = fit_onto_monitor(position, outer, monitors[places.monitor_index].room());
  place_outer(QRect(position, outer));
  if (frameGeometry().size() == size()) pending_outer = QRect(position, outer);
}

void Ttovra_form::save_settings() {
  const QString path = tovra::settings_files(places.exe_dir).write;
  // The user's configuration folder may not exist yet; a failure shows when the file is written.
  QDir().mkpath(QFileInfo(path).absolutePath());
  tovra::IniFile settings_file(path);
  const QRect outer = frameGeometry();
  // A folder whose name holds a line break cannot be kept in the file; the one stored before stays.
  for (const auto& [key, directory] :
       {std::pair{"load_path", places.load_path}, {"save_path", places.save_path}})
    if (tovra::ini_can_hold(directory)) settings_file.write_string("main", key, directory);
  settings_file.write_integer("main", "monitor", monitor_holding(outer, screen_monitors()));
  settings_file.write_integer("main", "height", outer.height());
  settings_file.write_integer("main", "width", outer.width());
  settings_file.write_integer("main", "left", outer.left());
  settings_file.write_integer("main", "top", outer.top());
  settings_file.write_bool("controls", "show_milliseconds", msec_check->isChecked());
  settings_file.write_integer("controls", "interval_edit", tovra::ini_integer(interval_edit->text(), 1000));
  settings_file.write_integer("controls", "align_type", frame.cursor_mode == 2 ? 2 : 1);
  settings_file.write_bool("controls", "snap_to_star", capture.snap_to_star);
  settings_file.write_bool("controls", "subpixel_registration", capture.subpixel_registration);
  settings_file.write_bool("controls", "relative_to_sky", display.relative_to_sky);
  // The budget of decoded pictures is written only where it was set: the default needs no key.
  if (const qint64 budget = tovra::picture_memory_budget_setting(); budget > 0)
    settings_file.write_integer("memory", "picture_budget_mb", int(budget >> 20));
  // Written afresh, so that files that left the list leave the file too.
  settings_file.erase_section("recent");
  int written = 0;
  for (const QString& recent : places.recent_files)
    if (tovra::ini_can_hold(recent)) settings_file.write_string("recent", recent_key(written++), recent);
  settings_file.save();
}
