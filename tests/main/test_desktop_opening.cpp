// Files handed over by the desktop: dropped on the window, named on the command line, or chosen
// from the recent alignment files of the File menu.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include "main/tovra_form.h"
#include "platform/ini_file.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

// Reads the rows top to bottom, so a comparison with the result checks the order of the pictures
// as well as their names.
QStringList list_names(const Ttovra_form& form) {
  QStringList names;
  for (int i = 0; i < form.image_list_box->count(); ++i) names << form.image_list_box->item(i)->text();
  return names;
}

// The captions come back with their "&1 " prefixes, so a comparison covers the numbering too.
// Hidden actions are skipped, which makes the size of the result the number of entries a user
// would see.
QStringList recent_captions(const Ttovra_form& form) {
  QStringList captions;
  for (QAction* item : form.recent_menu->actions())
    if (item->isVisible()) captions << item->text();
  return captions;
}

// Drags `files` over the form and drops them; true when the form took the drag.
bool drop_files(Ttovra_form& form, const QStringList& files) {
  // Both events below keep only a pointer to this object, so it has to outlive them.
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // sendEvent returns after the form has handled the event, so its answer can be read on the next
  // line.
  QApplication::sendEvent(&form, &enter);
  // A refused drag ends here, as the window system sends no drop to a window that did not accept
  // the drag.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  QCoreApplication::processEvents();  // the files open once the drop is over
  return true;
}

}  // namespace

// Exercises the ways a file reaches the form without a file dialog. The test files are written
// once, and each test builds its own form over them. An open is followed by finish_loading()
// before its result is looked at. Where ScriptedDialogs is used it is declared before the form, so
// that it is in place while the form is built and outlives it; it collects the messages shown and
// supplies answers to dialogs.
class DesktopOpeningTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  // Full paths in `dir`. The two pictures differ in size, so the width on the canvas tells which
  // one is shown.
  QString a, b, set_file;

  // An alignment file naming b.bmp then a.bmp in the test's folder, b aligned.
  QString write_set(const QString& name) {
    // The set lists b.bmp before a.bmp, so a list reading b, a shows that the set was opened and
    // not the pictures by name. An existing file of that name is overwritten, and the file is
    // closed on return, ready to be opened.
    const QString path = dir.filePath(name);
    QFile file(path);
    // QVERIFY cannot be used here, as it leaves by a plain return and this function has to give
    // back a string; qFatal ends the run instead.
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(
        "[main]\ncount=2\nleft=4\nright=4\ntop=3\nbase=3\npath=" + dir.path().toUtf8() +
        "/\n[pic_1]\nname=b.bmp\naligned=1\nx=5\ny=4\nleft=0\ntop=0\n[pic_2]\nname=a.bmp\naligned=0\n");
    return path;
  }

 private Q_SLOTS:
  void initTestCase();
  void drops_open_as_the_commands_do_data();
  void drops_open_as_the_commands_do();
  void drops_are_refused_during_playback();
  void every_part_of_the_window_passes_drops_to_it();
  void command_line_opens_a_set_or_pictures_data();
  void command_line_opens_a_set_or_pictures();
  void recent_files_are_listed_latest_first_and_kept();
  void a_recent_file_opens_and_a_gone_one_leaves_the_list();
};

void DesktopOpeningTest::initTestCase() {
  a = write_picture(dir.filePath("a.bmp"), 10, 8);
  b = write_picture(dir.filePath("b.bmp"), 11, 9);
  set_file = write_set("set.tvr");
  QVERIFY(QDir(dir.path()).mkdir("night"));
  write_picture(dir.filePath("bad.png"), 4, 4);  // a picture kind, but not a PNG inside
  // Ten bytes hold little more than the eight-byte PNG signature, so the file passes by its
  // extension and fails once it is read.
  QFile::resize(dir.filePath("bad.png"), 10);
}

// Files are named relative to the test's folder and get their full path in the test; the expected
// texts are built with full paths here because the messages show them. The index counts from 0 and
// is that of the picture loaded last, so two pictures give 1 and an empty list gives -1.
void DesktopOpeningTest::drops_open_as_the_commands_do_data() {
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<QStringList>("listed");
  QTest::addColumn<int>("current_index");
  QTest::addColumn<QString>("error_caption");  // empty for no message
  QTest::addColumn<QString>("told");           // a part of the message's text; empty to not look
  // The names are deliberately not in alphabetical order: a drop that sorted its files would fail
  // this row.
  QTest::newRow("pictures, in the drop's order")
      << QStringList{"b.bmp", "a.bmp"} << QStringList{"b.bmp", "a.bmp"} << 1 << ""
      << "";
  QTest::newRow("an alignment file") << QStringList{"set.tvr"} << QStringList{"b.bmp", "a.bmp"} << 1 << ""
                                     << "";
  QTest::newRow("an alignment file with a picture: the picture is told not opened")
      << QStringList{"set.tvr", "a.bmp"} << QStringList{"b.bmp", "a.bmp"} << 1 << "Tovra Comparator"
      << "Only the alignment file " + dir.filePath("set.tvr") +
             " was opened. The files dropped together with it were not opened:\n" + dir.filePath("a.bmp");
  // The alignment file wins even when it comes last. The list follows the set's order, b then a,
  // not the order of the drop.
  QTest::newRow("an alignment file after pictures")
      << QStringList{"a.bmp", "b.bmp", "set.tvr"} << QStringList{"b.bmp", "a.bmp"} << 1 << "Tovra Comparator"
      << dir.filePath("a.bmp") + "\n" + dir.filePath("b.bmp");
  QTest::newRow("a folder is told to be no picture")
      << QStringList{"night"} << QStringList{} << -1 << "Tovra Comparator"
      << "This is a folder, not a picture; it was not opened:\n" + dir.filePath("night");
  QTest::newRow("a folder among pictures: the pictures load")
      << QStringList{"b.bmp", "night", "a.bmp"} << QStringList{"b.bmp", "a.bmp"} << 1 << "Tovra Comparator"
      << "folder, not a picture";
  // The first picture is shown as soon as it is in, before the failure ends the load; the folder
  // opened from is not remembered, as after any failed open.
  QTest::newRow("a picture that fails stops the drop there")
      << QStringList{"a.bmp", "bad.png", "b.bmp"} << QStringList{"a.bmp"} << 0 << "Tovra Comparator"
      << dir.filePath("bad.png") + " is not a valid picture";
  QTest::newRow("a file of no picture kind fails as in the dialog")
      << QStringList{"notes.txt"} << QStringList{} << -1 << "Tovra Comparator"
      << "";
}

void DesktopOpeningTest::drops_open_as_the_commands_do() {
  QFETCH(QStringList, files);
  QFETCH(QStringList, listed);
  QFETCH(int, current_index);
  QFETCH(QString, error_caption);
  QFETCH(QString, told);
  ScriptedDialogs dialogs;
  Ttovra_form form;
  for (QString& file : files) file = dir.filePath(file);
  // Starts from a folder that is not the test's, so that the check of load_path below can tell
  // whether the drop changed it.
  form.places.load_path = QDir::rootPath();

  QVERIFY(drop_files(form, files));
  form.finish_loading();

  QCOMPARE(list_names(form), listed);
  QCOMPARE(form.set.current_index, current_index);
  QCOMPARE(dialogs.messages.size(), error_caption.isEmpty() ? 0 : 1);
  if (!error_caption.isEmpty()) QCOMPARE(dialogs.messages[0].caption, error_caption);
  if (!told.isEmpty())
    QVERIFY2(dialogs.messages[0].text.contains(told), qPrintable(dialogs.messages[0].text));
  // The row with the broken picture is recognised by its expected text, as it is the one that
  // loads a picture and still must not remember the folder.
  const bool failed = told.contains("is not a valid picture");
  if (current_index >= 0) {
    // Without a failure the path must have become the test's folder. With bad.png it must not
    // have: the comparison gives false and so does !failed.
    QCOMPARE(form.places.load_path == dir.path(), !failed);
    QCOMPARE(form.Image_canvas->picture().width(), 10);  // a.bmp, shown last
  }
  QVERIFY(dialogs.requests.isEmpty());  // no dialog is opened
}

void DesktopOpeningTest::drops_are_refused_during_playback() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  // Emptied first, so that the last check can only fail through an entry added by this test.
  form.places.recent_files.clear();
  form.playback.slide_show = true;
  QVERIFY(!drop_files(form, {a}));
  // Called directly as well, because a refused drag never gets this far: the function has to
  // refuse by itself, for a picture and for an alignment file.
  form.open_dropped_files({a});
  form.finish_loading();
  form.open_dropped_files({set_file});
  form.finish_loading();
  QCOMPARE(form.set.image_count, 0);
  QVERIFY(form.places.recent_files.isEmpty());
}

// The window system hands a drop to the innermost control that takes drops: none does but the
// window, so a file dropped on the interval field or the list is opened like any other.
void DesktopOpeningTest::every_part_of_the_window_passes_drops_to_it() {
  Ttovra_form form;
  QStringList taking;
  // findChildren searches the whole tree below the form, so controls nested in panels are covered.
  // Offenders are collected by class and object name to make a failure readable.
  for (const QWidget* part : form.findChildren<QWidget*>())
    if (part->acceptDrops()) taking << part->metaObject()->className() + QString(" ") + part->objectName();
  QVERIFY2(taking.isEmpty(), qPrintable(taking.join(", ")));
  QVERIFY(form.acceptDrops());
}

void DesktopOpeningTest::command_line_opens_a_set_or_pictures_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("listed");
  QTest::addColumn<QString>("message");
  QTest::newRow("an alignment file; the rest is ignored")
      << QStringList{"set.tvr", "a.bmp"} << QStringList{"b.bmp", "a.bmp"} << "";
  QTest::newRow("pictures, by relative names")
      << QStringList{"a.bmp", "b.bmp"} << QStringList{"a.bmp", "b.bmp"} << "";
  QTest::newRow("a folder among pictures is left out")
      << QStringList{"a.bmp", "night", "b.bmp"} << QStringList{"a.bmp", "b.bmp"}
      << "This is a folder, not a picture; it was not opened:\n" + dir.filePath("night") +
             "\nChoose the pictures in a folder with File, Open images.";
  QTest::newRow("a folder alone") << QStringList{"night"} << QStringList{}
                                  << "This is a folder, not a picture; it was not opened:\n" +
                                         dir.filePath("night") +
                                         "\nChoose the pictures in a folder with File, Open images.";
  // The message repeats the name as it was given, without the folder, unlike the folder messages
  // above.
  QTest::newRow("a missing alignment file")
      << QStringList{"gone.tvr"} << QStringList{} << "Cant open : gone.tvr";
}

void DesktopOpeningTest::command_line_opens_a_set_or_pictures() {
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, listed);
  QFETCH(QString, message);
  const QString before = QDir::currentPath();
  // Relative arguments are resolved against the current folder, so it stays switched until loading
  // has finished. It is restored before the checks, since a failing check returns at once and
  // would leave later tests in the wrong folder.
  QDir::setCurrent(dir.path());
  ScriptedDialogs dialogs;
  Ttovra_form form(arguments);
  form.finish_loading();
  QDir::setCurrent(before);

  QCOMPARE(list_names(form), listed);
  QCOMPARE(dialogs.messages.size(), message.isEmpty() ? 0 : 1);
  if (!message.isEmpty()) QCOMPARE(dialogs.messages[0].text, message);
  if (!listed.isEmpty()) QCOMPARE(form.places.load_path, dir.path());
}

// Seven sets compete for six places. Opening sets[0] to sets[5] gives 5 4 3 2 1 0, latest first;
// opening sets[2] again gives 2 5 4 3 1 0 without a duplicate; saving to sets[6] puts it on top
// and pushes sets[0] out, leaving 6 2 5 4 3 1.
void DesktopOpeningTest::recent_files_are_listed_latest_first_and_kept() {
  ScriptedDialogs dialogs;
  QStringList sets;
  for (int i = 1; i <= 7; ++i) sets << write_set(QString("set%1.tvr").arg(i));
  {
    Ttovra_form form;
    // Decides where tovra.ini is written, so it must point to the test's folder before
    // save_settings.
    form.places.exe_dir = dir.path() + "/";
    form.places.recent_files.clear();  // whatever the settings beside the test held
    // The list was changed behind the menu's back, so the menu is brought up to date by hand.
    form.update_recent_menu();
    QVERIFY(!form.recent_menu->isEnabled());
    for (int i = 0; i < 6; ++i) {
      form.open_alignment_file(sets[i]);
      form.finish_loading();
    }
    form.open_alignment_file(sets[2]);  // opened again: it moves to the top
    form.finish_loading();
    // The answer has to be queued before the click, which asks for the file name while it runs.
    dialogs.save_answers << sets[6];
    form.write_buttonClick();  // saved: it joins the list too

    QVERIFY(form.recent_menu->isEnabled());
    QCOMPARE(recent_captions(form), (QStringList{"&1 " + sets[6], "&2 " + sets[2], "&3 " + sets[5],
                                                 "&4 " + sets[4], "&5 " + sets[3], "&6 " + sets[1]}));
    form.save_settings();
  }
  const tovra::IniFile ini(dir.filePath("tovra.ini"));
  QCOMPARE(ini.read_string("recent", "file1", {}), sets[6]);
  QCOMPARE(ini.read_string("recent", "file6", {}), sets[1]);
  QVERIFY(!ini.value_exists("recent", "file7"));

  // The first form is gone by now, so what this one lists can only come from the ini file. Its
  // folder is set after construction, hence the explicit load_settings, which also has to fill the
  // menu.
  Ttovra_form again;
  again.places.exe_dir = dir.path() + "/";
  again.load_settings();
  QCOMPARE(again.places.recent_files, (QStringList{sets[6], sets[2], sets[5], sets[4], sets[3], sets[1]}));
  QCOMPARE(recent_captions(again).size(), 6);
  QVERIFY(dialogs.messages.isEmpty());
}

void DesktopOpeningTest::a_recent_file_opens_and_a_gone_one_leaves_the_list() {
  ScriptedDialogs dialogs;
  const QString gone = write_set("gone.tvr");
  Ttovra_form form;
  form.places.recent_files.clear();
  form.open_alignment_file(gone);
  form.finish_loading();
  form.open_alignment_file(set_file);
  form.finish_loading();
  QFile::remove(gone);
  // Empties the picture list, so that the names checked below must come from the menu entry.
  form.delete_images(true);

  form.recent_menu->actions()[0]->trigger();  // set.tvr
  form.finish_loading();
  QCOMPARE(list_names(form), (QStringList{"b.bmp", "a.bmp"}));
  // Opening set.tvr again left it on top, so the removed file is still the second entry.
  form.recent_menu->actions()[1]->trigger();  // gone.tvr
  form.finish_loading();

  QCOMPARE(dialogs.messages.size(), 1);
  QCOMPARE(dialogs.messages[0].text, "Cant open : " + gone);
  QCOMPARE(form.places.recent_files, QStringList{set_file});
  QCOMPARE(recent_captions(form), QStringList{"&1 " + set_file});
}

// The form consists of widgets, which need the full application object that this macro creates.
QTEST_MAIN(DesktopOpeningTest)
#include "test_desktop_opening.moc"
