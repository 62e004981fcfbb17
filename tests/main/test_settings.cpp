// The settings file "tovra.ini" beside the program: what a start with a given file shows, what a
// close writes, and what happens when it cannot be written.

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "main/globals.h"
#include "main/tovra_form.h"
#include "platform/ini_file.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/stretch_window.h"

// One object runs all the slots, so they share `dir` and the settings file in it. Tests that use
// load() start from a known file because it replaces whatever an earlier test or data row left
// there.
class SettingsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString ini_path() const { return dir.filePath("tovra.ini"); }

  // A form whose program directory is the test's folder, holding `ini` as its settings file
  // (none when `ini` is null), loaded afresh.
  void load(Ttovra_form& form, const char* ini) {
    // Removal comes first so that a null `ini` really means no file. An empty string is a
    // different case: it would create an empty file.
    QFile::remove(ini_path());
    if (ini) {
      QFile file(ini_path());
      QVERIFY(file.open(QIODevice::WriteOnly));
      // The text is written up to its terminating zero. The QFile closes at the end of this block,
      // which flushes the data before load_settings() reads it.
      file.write(ini);
    }
    // The folder has to be set before loading, and with its trailing separator, since the file's
    // path is this text followed directly by "tovra.ini".
    form.places.exe_dir = dir.path() + "/";
    form.load_settings();
  }
  // Renders the button's icon at the glyph's size and in a fixed pixel format. Callers convert the
  // glyph to the same format, so the comparison depends on the pixels and not on how each image is
  // stored.
  static QImage icon_image(const QToolButton* button, const QPixmap& glyph) {
    return button->icon().pixmap(glyph.size()).toImage().convertToFormat(QImage::Format_ARGB32);
  }

 private Q_SLOTS:
  void without_a_file_the_defaults_apply();
  void the_first_dialogs_start_in_pictures_or_home_data();
  void the_first_dialogs_start_in_pictures_or_home();
  void directories_lose_one_trailing_separator_data();
  void directories_lose_one_trailing_separator();
  void interval_and_unit_data();
  void interval_and_unit();
  void align_type_chooses_the_cursor_data();
  void align_type_chooses_the_cursor();
  void checks_are_remembered_data();
  void checks_are_remembered();
  void stored_size_and_position_are_applied();
  void stored_size_and_position_are_kept_on_the_screen_data();
  void stored_size_and_position_are_kept_on_the_screen();
  void names_with_line_breaks_never_reach_the_file();
  void closing_writes_every_key_and_keeps_unknown_ones();
  void an_empty_interval_is_saved_as_1000();
  void unwritable_file_is_reported_and_the_window_closes();
  void an_installed_program_keeps_its_settings_in_the_users_folder();
};

void SettingsTest::without_a_file_the_defaults_apply() {
  Ttovra_form form;
  // A size chosen before loading shows that a missing file leaves the size alone and only centres
  // the window. On a 1920 by 1080 screen, for example, the corner would be at (1920 - 700) / 2 =
  // 610 and (1080 - 540) / 2 = 270.
  form.set_outer_size(QSize(700, 540));
  load(form, nullptr);

  QCOMPARE(form.frameGeometry().size(), QSize(700, 540));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QCOMPARE(form.frameGeometry().topLeft(),
           screen.topLeft() + QPoint((screen.width() - 700) / 2, (screen.height() - 540) / 2));
  QCOMPARE(form.places.monitor_index, 0);
  QVERIFY(!form.msec_check->isChecked());
  QCOMPARE(form.interval_edit->text(), QString("1"));
  // The field counts in units of this scale, in milliseconds: 1 times 1000 is one second.
  QCOMPARE(form.playback.interval_scale, 1000);
  // Mode 1 goes with the point glyph and a disabled accept button; mode 2 goes with the frame
  // glyph and an enabled one.
  QCOMPARE(form.frame.cursor_mode, 1);
  QVERIFY(!form.accept_frame_button->isEnabled());
  QCOMPARE(icon_image(form.cursor_button, form.point_glyph),
           form.point_glyph.toImage().convertToFormat(QImage::Format_ARGB32));
}

// Without settings the dialogs start in the user's Pictures folder, or at home when there is none;
// never in the program's folder.
void SettingsTest::the_first_dialogs_start_in_pictures_or_home_data() {
  QTest::addColumn<bool>("has_pictures");
  QTest::newRow("a Pictures folder") << true;
  QTest::newRow("none") << false;
}

void SettingsTest::the_first_dialogs_start_in_pictures_or_home() {
  QFETCH(bool, has_pictures);
  QTemporaryDir home;
  if (has_pictures) QVERIFY(QDir(home.path()).mkdir("Pictures"));
  // Both variables matter: on Linux, Qt finds the Pictures folder from the home directory and from
  // a user-dirs file in the configuration folder, which could name the real user's pictures.
  // qgetenv() gives a null array for an unset variable.
  const QByteArray old_home = qgetenv("HOME"), old_config = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
  Ttovra_form form;
  load(form, nullptr);
  // The environment is restored before the comparisons, because a failing QCOMPARE returns from
  // the slot and would leave the changed values to the tests that follow.
  qputenv("HOME", old_home);
  // A null value means the variable was unset, which is not the same as set but empty, so it is
  // removed again.
  if (old_config.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", old_config);
  const QString expected = has_pictures ? home.filePath("Pictures") : home.path();
  QCOMPARE(form.places.load_path, expected);
  QCOMPARE(form.places.save_path, expected);
}

// One separator at most is taken off the end: "/sky//" keeps its first one, and "/" alone becomes
// empty.
void SettingsTest::directories_lose_one_trailing_separator_data() {
  QTest::addColumn<QByteArray>("stored");
  QTest::addColumn<QString>("expected");
  QTest::newRow("root") << QByteArray("/") << "";
  QTest::newRow("two trailing separators") << QByteArray("/sky//") << "/sky/";
  QTest::newRow("one trailing separator") << QByteArray("/sky/m31/") << "/sky/m31";
  QTest::newRow("none") << QByteArray("/sky") << "/sky";
  QTest::newRow("empty value stays empty") << QByteArray("") << "";
  QTest::newRow("with spaces") << QByteArray("/home/me/sky shots/") << "/home/me/sky shots";
}

void SettingsTest::directories_lose_one_trailing_separator() {
  QFETCH(QByteArray, stored);
  QFETCH(QString, expected);
  Ttovra_form form;
  // Both keys get the same value, so one row checks the rule for loading and for saving. The
  // joined text is a temporary that lives until load() returns, long enough for the pointer passed
  // to it.
  load(form, "[main]\nload_path=" + stored + "\nsave_path=" + stored + "\n");
  QCOMPARE(form.places.load_path, expected);
  QCOMPARE(form.places.save_path, expected);
}

// `controls` holds the lines placed under [controls], and a key left out of a row tests its
// default. The fallback for the interval depends on the unit: "1000" with milliseconds and "1"
// with seconds, which is one second either way.
void SettingsTest::interval_and_unit_data() {
  QTest::addColumn<QByteArray>("controls");
  QTest::addColumn<bool>("ticked");
  QTest::addColumn<QString>("field");
  QTest::addColumn<int>("scale");
  QTest::newRow("milliseconds, no interval: one second")
      << QByteArray("show_milliseconds=1") << true << "1000" << 1;
  // The flag is read as a number, so -1 ticks the box, while "yes" in the next row is no number
  // and leaves it unticked.
  QTest::newRow("any non-zero is true")
      << QByteArray("show_milliseconds=-1\ninterval_edit=250") << true << "250" << 1;
  QTest::newRow("not a number is false")
      << QByteArray("show_milliseconds=yes\ninterval_edit=3") << false << "3" << 1000;
  QTest::newRow("letters, seconds") << QByteArray("show_milliseconds=0\ninterval_edit=abc") << false << "1"
                                    << 1000;
  QTest::newRow("letters, milliseconds")
      << QByteArray("show_milliseconds=1\ninterval_edit=abc") << true << "1000" << 1;
  // The text is converted to a number and written back, so "007" shows as "7".
  QTest::newRow("digits kept as they read") << QByteArray("interval_edit=007") << false << "7" << 1000;
  QTest::newRow("a negative number is replaced by 1")
      << QByteArray("interval_edit=-5") << false << "1" << 1000;
}

void SettingsTest::interval_and_unit() {
  QFETCH(QByteArray, controls);
  QFETCH(bool, ticked);
  QFETCH(QString, field);
  QFETCH(int, scale);
  Ttovra_form form;
  load(form, "[controls]\n" + controls + "\n");
  QCOMPARE(form.msec_check->isChecked(), ticked);
  QCOMPARE(form.interval_edit->text(), field);
  QCOMPARE(form.playback.interval_scale, scale);
}

// Only the value 2 selects mode 2. Smaller and larger numbers and text that is no number all end
// in mode 1.
void SettingsTest::align_type_chooses_the_cursor_data() {
  QTest::addColumn<QByteArray>("align_type");
  QTest::addColumn<int>("mode");
  QTest::newRow("0") << QByteArray("0") << 1;
  QTest::newRow("1") << QByteArray("1") << 1;
  QTest::newRow("2") << QByteArray("2") << 2;
  QTest::newRow("3") << QByteArray("3") << 1;
  QTest::newRow("not a number") << QByteArray("frame") << 1;
}

void SettingsTest::align_type_chooses_the_cursor() {
  QFETCH(QByteArray, align_type);
  QFETCH(int, mode);
  Ttovra_form form;
  // From the other mode, so that every row shows a change.
  form.set_cursor_mode(mode == 2 ? 1 : 2);
  load(form, "[controls]\nalign_type=" + align_type + "\n");
  QCOMPARE(form.frame.cursor_mode, mode);
  // The accept button has to follow the mode during loading as well, not just when the user
  // switches the cursor.
  QCOMPARE(form.accept_frame_button->isEnabled(), mode == 2);
  const QPixmap& glyph = mode == 2 ? form.frame_glyph : form.point_glyph;
  QCOMPARE(icon_image(form.cursor_button, glyph), glyph.toImage().convertToFormat(QImage::Format_ARGB32));
}

// Four rows for each of the two keys. An empty `ini` stands for no file at all. Text that is not a
// number falls back to the default, which is on here, unlike show_milliseconds, where it reads as
// off.
void SettingsTest::checks_are_remembered_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QByteArray>("ini");
  QTest::addColumn<bool>("on");
  for (const char* key : {"snap_to_star", "relative_to_sky"}) {
    const QByteArray line = QByteArray("[controls]\n") + key + "=";
    QTest::addRow("%s: no file: on", key) << key << QByteArray() << true;
    // In C++, + binds tighter than <<, so the digit and line break join `line` before the cell is
    // added to the row.
    QTest::addRow("%s: off", key) << key << line + "0\n" << false;
    QTest::addRow("%s: on", key) << key << line + "1\n" << true;
    QTest::addRow("%s: not a number: on", key) << key << line + "no\n" << true;
  }
}

// Align > Snap to star and the Stretch window's "Relative to each image's sky": read at start with
// their check marks, written at close, read back the same.
void SettingsTest::checks_are_remembered() {
  QFETCH(QString, key);
  QFETCH(QByteArray, ini);
  QFETCH(bool, on);
  const bool snap = key == "snap_to_star";
  // What the program holds and what its check mark shows.
  const auto state = [&](Ttovra_form& form) {
    // The pair holds the program's own value first and the visible check second; comparing both
    // catches a value that changed without its check mark, or the reverse.
    if (snap) return std::pair(form.capture.snap_to_star, form.snap_to_star_item->isChecked());
    form.stretch_itemClick();  // the Stretch window shows the check
    return std::pair(form.display.relative_to_sky, form.stretch_window->relative());
  };
  {
    Ttovra_form form;
    // The form starts with the opposite of the expected value, so a load that did nothing would
    // fail.
    if (snap)
      form.set_snap_to_star(!on);
    else
      form.set_relative_to_sky(!on);
    // The empty array becomes null here because load() would otherwise create an empty file
    // instead of none.
    load(form, ini.isEmpty() ? nullptr : ini.constData());
    QCOMPARE(state(form), std::pair(on, on));
    if (snap)
      form.snap_to_star_item->trigger();  // the user turns it over
    else
      form.set_relative_to_sky(!on);
    QCOMPARE(state(form), std::pair(!on, !on));
    form.show();
    form.close();
  }
  // The file must hold the turned value: a row that loads as on is switched off and saved as "0".
  // The fallback "?" makes a missing key fail in either case.
  QCOMPARE(tovra::IniFile(ini_path()).read_string("controls", key, "?"), QString(on ? "0" : "1"));
  Ttovra_form next;
  // The folder is set by hand because load() would delete the file that the first form has just
  // written.
  next.places.exe_dir = dir.path() + "/";
  next.load_settings();
  QCOMPARE(state(next), std::pair(!on, !on));
}

void SettingsTest::stored_size_and_position_are_applied() {
  Ttovra_form form;
  // The section and the first key are in mixed case on purpose: they must be found whatever their
  // case.
  load(form, "[MAIN]\nWidth=640\nheight=480\nleft=20\ntop=30\nmonitor=5\n");
  QCOMPARE(form.frameGeometry(), QRect(20, 30, 640, 480));
  QCOMPARE(form.places.monitor_index, 0);  // an index beyond the monitors chooses the primary one

  // A size below the window's minimum is raised to it; the position is then fitted.
  load(form, "[main]\nwidth=100\nheight=20\nleft=-40\ntop=10\n");
  QCOMPARE(form.frameGeometry().width(), 605);
  // Only the coordinate that does not fit is moved: left goes from -40 to 0 and top stays at 10.
  QCOMPARE(form.frameGeometry().topLeft(), QPoint(0, 10));
}

// The rows rely on a screen whose free area is no larger than 2500 by 1500, since the test expects
// the window to be cut to exactly that area. The last width is the largest 32-bit signed integer,
// so a value at the edge of the range is covered as well.
void SettingsTest::stored_size_and_position_are_kept_on_the_screen_data() {
  QTest::addColumn<QByteArray>("ini");
  QTest::newRow("larger than the screen, placed inside it")
      << QByteArray("[main]\nmonitor=0\nwidth=2500\nheight=1500\nleft=100\ntop=100\n");
  QTest::newRow("huge, at the origin") << QByteArray(
      "[main]\nmonitor=0\nwidth=100000\nheight=100000\n"
      "left=0\ntop=0\n");
  QTest::newRow("huge, far off, no monitor stored")
      << QByteArray("[main]\nwidth=2147483647\nheight=100000\nleft=-50000\ntop=90000\n");
}

void SettingsTest::stored_size_and_position_are_kept_on_the_screen() {
  // A size from a larger screen, or a damaged one, is cut to the screen's free area and the window
  // stays on it, menu bar and controls in view.
  QFETCH(QByteArray, ini);
  Ttovra_form form;
  load(form, ini.constData());
  // The available area leaves out desktop panels, unlike the full geometry used for centring in
  // the test without a file.
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  QVERIFY2(room.contains(form.frameGeometry()), qPrintable(QString("%1,%2 %3x%4")
                                                               .arg(form.frameGeometry().x())
                                                               .arg(form.frameGeometry().y())
                                                               .arg(form.frameGeometry().width())
                                                               .arg(form.frameGeometry().height())));
  // A tiny window would also lie inside the area, so the size is compared too. Together the two
  // checks fix the position: a window as large as the area fits only at its corner, so even a
  // stored left=100 and top=100 must give way.
  QCOMPARE(form.frameGeometry().size(), room.size());
}

void SettingsTest::names_with_line_breaks_never_reach_the_file() {
  // An alignment file or folder whose name holds line breaks would plant sections and keys in
  // tovra.ini: it is left out, and everything else is written as always.
  ScriptedDialogs dialogs;
  QTemporaryDir sets;
  // Line breaks are legal in Linux file names, and with no slash in it this is one single name.
  // Written as it stands, it would end its own line after "inj" and start a [controls] section
  // with the interval 7777, then a [main] section with a huge size and a stray key x.
  const QString planted = "inj\n[controls]\ninterval_edit=7777\n[main]\nheight=100000\nwidth=100000\nx=.tvr";
  const QString good = sets.filePath("good.tvr");
  // Both files really exist with the same content, so the second is left out of the list because
  // of its name and not because it cannot be read.
  for (const QString& name : {good, sets.filePath(planted)}) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[main]\ncount=0\n") > 0);
  }
  Ttovra_form form;
  load(form, "[main]\nload_path=/old\n");
  // The list is emptied so that it holds just what this test opens.
  form.places.recent_files.clear();
  form.open_alignment_file(good);
  form.finish_loading();
  form.open_alignment_file(sets.filePath(planted));
  form.finish_loading();
  QCOMPARE(form.places.recent_files, QStringList{good});
  // Opening has already kept the name out of the list, so it is put in directly, and into the load
  // path too, to check that saving filters names by itself.
  form.places.recent_files.prepend(sets.filePath(planted));  // however it came into the list
  form.places.load_path = sets.filePath(planted);
  // The value 5 differs from the planted 7777, so the check below tells which of the two the file
  // ended up with.
  form.interval_edit->setText("5");
  form.show();
  form.close();

  QCOMPARE(dialogs.messages.size(), 0);
  const tovra::IniFile ini(ini_path());
  QCOMPARE(ini.section_names().size(), 3);  // main, controls, recent
  QCOMPARE(ini.read_integer("controls", "interval_edit", 0), 5);
  // A refused value leaves the stored key as it was, so the folder from the loaded file survives.
  QCOMPARE(ini.read_string("main", "load_path", "?"), QString("/old"));
  // The refused name stood first in the list, yet the good one is file1: the numbers count the
  // names written, not the places in the list.
  QCOMPARE(ini.read_string("recent", "file1", "?"), good);
  QVERIFY(!ini.value_exists("recent", "file2"));
  QVERIFY(!ini.value_exists("main", "x"));
}

void SettingsTest::closing_writes_every_key_and_keeps_unknown_ones() {
  Ttovra_form form;
  // "colour" and the [observer] section are unknown to the program and must outlast the rewrite.
  // There is no monitor key, so the one checked later can only come from the close.
  load(form,
       "; kept\n[main]\nwidth=640\nheight=480\nleft=20\ntop=30\nload_path=/old\ncolour=blue\n"
       "[observer]\nname=Ann\n");
  // The folders, interval, unit and cursor change after loading, so their saved values must come
  // from the form. Size and position are left alone and should be written as they were loaded.
  form.places.load_path = "/sky/m31";
  form.places.save_path = "/sky/out";
  form.msec_check->setChecked(true);
  form.interval_edit->setText("250");
  form.set_cursor_mode(2);
  form.show();

  form.close();

  const tovra::IniFile ini(ini_path());
  QCOMPARE(ini.read_string("main", "load_path", "?"), QString("/sky/m31"));
  QCOMPARE(ini.read_string("main", "save_path", "?"), QString("/sky/out"));
  // The fallback -9 is no valid index, so a missing key cannot pass for the primary monitor's 0.
  QCOMPARE(ini.read_integer("main", "monitor", -9), 0);
  QCOMPARE(ini.read_integer("main", "width", 0), 640);
  QCOMPARE(ini.read_integer("main", "height", 0), 480);
  QCOMPARE(ini.read_integer("main", "left", 0), 20);
  QCOMPARE(ini.read_integer("main", "top", 0), 30);
  QCOMPARE(ini.read_string("controls", "show_milliseconds", "?"), QString("1"));
  QCOMPARE(ini.read_integer("controls", "interval_edit", 0), 250);
  QCOMPARE(ini.read_integer("controls", "align_type", 0), 2);
  QCOMPARE(ini.read_string("main", "colour", "?"), QString("blue"));
  QCOMPARE(ini.read_string("observer", "name", "?"), QString("Ann"));

  // What was written comes back at the next start.
  Ttovra_form next;
  // As load() would remove the file, the second form reads it through load_settings() directly.
  next.places.exe_dir = dir.path() + "/";
  next.load_settings();
  QCOMPARE(next.places.load_path, QString("/sky/m31"));
  QVERIFY(next.msec_check->isChecked());
  QCOMPARE(next.interval_edit->text(), QString("250"));
  QCOMPARE(next.frame.cursor_mode, 2);
}

void SettingsTest::an_empty_interval_is_saved_as_1000() {
  Ttovra_form form;
  load(form, nullptr);
  // With no file the field starts as "1", so it has to be cleared by hand.
  form.interval_edit->setText("");
  form.show();
  form.close();
  const tovra::IniFile ini(ini_path());
  // An empty field is written as 1000 even with the milliseconds box unticked, as the next line
  // confirms.
  QCOMPARE(ini.read_string("controls", "interval_edit", "?"), QString("1000"));
  QCOMPARE(ini.read_string("controls", "show_milliseconds", "?"), QString("0"));
  QCOMPARE(ini.read_string("controls", "align_type", "?"), QString("1"));
}

void SettingsTest::unwritable_file_is_reported_and_the_window_closes() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  load(form, nullptr);
  form.show();
  {
    // The limit is scoped to the close alone, so saving fails there while the checks afterwards
    // run without it.
    FileSizeLimit full_disk(16);
    form.close();
  }

  QCOMPARE(dialogs.messages.size(), 1);
  QCOMPARE(dialogs.messages[0].text, "Unable to write to " + form.places.exe_dir + "tovra.ini");
  QCOMPARE(dialogs.messages[0].caption, QString("Tovra Comparator"));
  QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::stop);
  // The failed save is reported once and does not keep the window open.
  QVERIFY(!form.isVisible());
}

// Installed, the program lies in bin/ beside share/tovra/: its settings go to
// $XDG_CONFIG_HOME/tovra/tovra.ini, a folder made at the first close, and come back from there.
void SettingsTest::an_installed_program_keeps_its_settings_in_the_users_folder() {
  QTemporaryDir prefix;
  QVERIFY(QDir(prefix.path()).mkpath("bin") && QDir(prefix.path()).mkpath("share/tovra"));
  // Opening the file for writing is enough to create it; it stays empty.
  QFile help(prefix.filePath("share/tovra/tovra.hlp"));
  QVERIFY(help.open(QIODevice::WriteOnly));
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  // This folder does not exist yet, so the close has to create both "config" and "tovra" inside
  // it.
  qputenv("XDG_CONFIG_HOME", prefix.filePath("config").toUtf8());
  {
    Ttovra_form form;
    // filePath() keeps the trailing slash, which the program's folder needs.
    form.places.exe_dir = prefix.filePath("bin/");
    form.load_settings();
    form.interval_edit->setText("7");
    form.show();
    form.close();
  }
  Ttovra_form next;
  next.places.exe_dir = prefix.filePath("bin/");
  next.load_settings();
  // The variable is restored only after the second form has loaded, since that load needs it to
  // find the same file, and before the checks, which may leave the slot early.
  qputenv("XDG_CONFIG_HOME", saved);

  QVERIFY(QFile::exists(prefix.filePath("config/tovra/tovra.ini")));
  QVERIFY(!QFile::exists(prefix.filePath("bin/tovra.ini")));
  // The value 7 differs from the default "1", so it can only have come from the saved file.
  QCOMPARE(next.interval_edit->text(), QString("7"));
}

// The macro creates the application object that widgets need, then a single SettingsTest whose
// slots run in the order of their declaration.
QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
