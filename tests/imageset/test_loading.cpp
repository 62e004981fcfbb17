// Opening images through the main window: what the list, the chain, the canvas and the
// remembered directory show afterwards, and what survives a failure part way.

#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "codecs/load_stop.h"
#include "codecs/picture_codec.h"
#include "imageset/batch_loading.h"
#include "imageset/paths.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"
#include "widgets/load_progress.h"

class LoadingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString file(const QString& name) const { return dir.filePath(name); }

 private Q_SLOTS:
  void three_files_are_appended_in_dialog_order();
  void opening_after_a_click_still_appends_at_the_end();
  void failure_part_way_keeps_what_was_loaded();
  void failure_reaches_the_default_error_box();
  void parallel_load_keeps_order_and_failure_rules_data();
  void parallel_load_keeps_order_and_failure_rules();
  void cancel_part_way_keeps_what_was_loaded();
  void stepping_while_loading();
  void alignment_file_load_keeps_the_users_image();
  void the_first_file_is_decoded_alone();
  void cancelled_dialog_changes_nothing();
  void extract_dir_table_data();
  void extract_dir_table();
};

void LoadingTest::three_files_are_appended_in_dialog_order() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  const QString a = write_picture(file("a.bmp"), 40, 30, Qt::red);
  const QString b = write_picture(file("b.JPG"), 50, 20, Qt::green);
  const QString c = write_picture(file("c.ico"), 16, 16, Qt::blue);
  dialogs.open_answers << QStringList{a, b, c};
  form.places.load_path = "/somewhere";

  form.add_buttonClick();
  form.finish_loading();

  QCOMPARE(form.set.image_count, 3);
  QCOMPARE(form.image_list_box->count(), 3);
  QCOMPARE(form.image_list_box->item(0)->text(), QString("a.bmp"));
  QCOMPARE(form.image_list_box->item(2)->text(), QString("c.ico"));
  QCOMPARE(form.set.current_index, 2);
  QCOMPARE(form.set.current_picture, form.record_at(2));
  QCOMPARE(form.image_list_box->sel_count(), 0);
  // Load order: a, b, c along next, and back along prev.
  t_picture* first = form.set.first_picture;
  QCOMPARE(first->name, QString("a.bmp"));
  QCOMPARE(first->next->name, QString("b.JPG"));
  QCOMPARE(first->next->next->name, QString("c.ico"));
  QVERIFY(first->next->next->next == nullptr);
  QCOMPARE(first->next->next->prev->prev, first);
  // The canvas shows the last one; the directory is remembered without its trailing '/'.
  QCOMPARE(form.Image_canvas->picture().size(), QSize(16, 16));
  QCOMPARE(form.places.load_path, dir.path());
  QCOMPARE(form.set.image_dir, dir.path() + "/");
  // The JPEG came through the JPEG decoder with its colour.
  QCOMPARE(first->next->picture->kind(), tovra::PictureKind::jpeg);
  QVERIFY(qGreen(first->next->picture->raster().pixel(25, 10)) > 200);
}

void LoadingTest::opening_after_a_click_still_appends_at_the_end() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  dialogs.open_answers << QStringList{write_picture(file("1.bmp"), 8, 8), write_picture(file("2.bmp"), 8, 8)};
  dialogs.open_answers << QStringList{write_picture(file("3.bmp"), 9, 9)};
  form.add_buttonClick();
  form.finish_loading();
  form.image_list_box->setCurrentRow(0);
  form.image_list_boxClick();
  QCOMPARE(form.set.current_picture, form.set.first_picture);

  form.add_buttonClick();
  form.finish_loading();

  QStringList order;
  for (t_picture* r = form.set.first_picture; r; r = r->next) order << r->name;
  QCOMPARE(order, (QStringList{"1.bmp", "2.bmp", "3.bmp"}));
  QCOMPARE(form.set.current_index, 2);
}

void LoadingTest::failure_part_way_keeps_what_was_loaded() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  const QString good = write_picture(file("good.bmp"), 10, 10);
  QFile bad(file("bad.bmp"));
  QVERIFY(bad.open(QIODevice::WriteOnly));
  bad.write("BM this is not a bitmap");
  bad.close();
  const QString after = write_picture(file("after.bmp"), 10, 10);
  dialogs.open_answers << QStringList{good, bad.fileName(), after};
  form.places.load_path = "/before";

  form.add_buttonClick();
  form.finish_loading();

  // The file before the failing one stays and, being the first in, is shown; the error box names
  // the failing file; the remembered folder stays.
  QCOMPARE(form.set.image_count, 1);
  QCOMPARE(form.set.current_picture->name, QString("good.bmp"));
  QCOMPARE(form.set.current_index, 0);
  QCOMPARE(form.places.load_path, QString("/before"));
  QCOMPARE(form.Image_canvas->picture_size(), QSize(10, 10));
  QCOMPARE(dialogs.messages.size(), 1);
  QVERIFY(dialogs.messages[0].text.contains("bad.bmp"));
  QVERIFY(!form.load_progress->isVisible());
}

void LoadingTest::failure_reaches_the_default_error_box() {
  // Through the tool button, as the user meets it: a stop box captioned with the program's
  // title that names the file; the program goes on.
  struct Case {
    QString name;
    QByteArray content;
    QString reason;
  };
  const QList<Case> cases = {
      {"notes.txt", "text", "extension"},
      {"missing.bmp", {}, "open"},
      {"broken.jpg", "\xff\xd8\xff garbage", "valid"},
      {"drawing.wmf", "\xd7\xcd\xc6\x9a", "truncated"},
  };
  for (const Case& c : cases) {
    ScriptedDialogs dialogs;
    Ttovra_form form;
    if (!c.content.isEmpty()) {
      QFile f(file(c.name));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    dialogs.open_answers << QStringList{file(c.name)};
    form.open_images_button->click();
    form.finish_loading();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].caption, QString("Tovra Comparator"));
    QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::stop);
    QVERIFY2(dialogs.messages[0].text.contains(c.name), qPrintable(dialogs.messages[0].text));
    QVERIFY2(dialogs.messages[0].text.contains(c.reason, Qt::CaseInsensitive),
             qPrintable(dialogs.messages[0].text));
    QCOMPARE(form.set.image_count, 0);
  }
}

namespace {

// Ten files f0 ... f9 of which `failing` (if any) is no picture.  The first is a large JPEG and the
// rest are small, so that the later files are decoded long before the first one is.
QStringList ten_files(const QTemporaryDir& dir, int failing) {
  QStringList files;
  for (int i = 0; i < 10; ++i) {
    const QString path = dir.filePath(QString("f%1.%2").arg(i).arg(i == 0 ? "jpg" : "bmp"));
    if (i == failing) {
      QFile bad(path);
      if (!bad.open(QIODevice::WriteOnly) || bad.write("not a picture") < 0)
        qFatal("cannot write %s", qPrintable(path));
    } else {
      write_picture(path, i == 0 ? 3000 : 20 + i, i == 0 ? 2000 : 10);
    }
    files << path;
  }
  return files;
}

// Files a.bmp, b.bmp, ... (10, 11, ... pixels wide, 8 high; filled with colour(i) where given)
// of which file `held` is read only once the test lets it through, as from a slow disk.  The form
// reads through `reader()`.
struct HeldFiles {
  QStringList paths;
  QString held_path;
  std::atomic<bool> released{false};

  HeldFiles(const QTemporaryDir& dir, int count, int held, const std::function<QColor(int)>& colour = {}) {
    for (int i = 0; i < count; ++i)
      paths << write_picture(dir.filePath(QString(QChar('a' + i)) + ".bmp"), 10 + i, 8,
                             colour ? colour(i) : QColor(Qt::darkBlue));
    held_path = paths[held];
  }
  std::function<tovra::Picture(const QString&)> reader() {
    return [this](const QString& path) {
      while (path == held_path && !released && !tovra::load_stopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return tovra::load_picture(path);
    };
  }
};

QStringList list_texts(const Ttovra_form& form) {
  QStringList texts;
  for (int i = 0; i < form.image_list_box->count(); ++i) texts << form.image_list_box->item(i)->text();
  return texts;
}

QStringList file_names(const QStringList& paths, int count) {
  QStringList names;
  for (int i = 0; i < count; ++i) names << QFileInfo(paths[i]).fileName();
  return names;
}

}  // namespace

void LoadingTest::parallel_load_keeps_order_and_failure_rules_data() {
  QTest::addColumn<int>("failing");
  QTest::newRow("none fails") << -1;
  QTest::newRow("the first fails") << 0;
  QTest::newRow("one in the middle fails") << 4;
  QTest::newRow("the last fails") << 9;
}

void LoadingTest::parallel_load_keeps_order_and_failure_rules() {
  // Through the tool button, as the user meets it: the files before the first failing one are
  // added in the dialog's order, the error box names the failing file, nothing after it is added,
  // and the remembered folder stays as it was.  The first file in is shown at once: when it is
  // the failing one, the current entry and the canvas stay as they were.
  QFETCH(int, failing);
  QTemporaryDir folder;
  const QStringList files = ten_files(folder, failing);
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.load_image(write_picture(dir.filePath("before.bmp"), 7, 7));
  form.set.current_index = 0;
  form.show_image();
  form.places.load_path = "/before";
  dialogs.open_answers << files;

  form.open_images_button->click();
  form.finish_loading();

  const int loaded = failing < 0 ? 10 : failing;
  QCOMPARE(list_texts(form), QStringList{"before.bmp"} + file_names(files, loaded));
  QCOMPARE(form.set.image_count, 1 + loaded);
  QStringList load_order;
  for (t_picture* r = form.set.first_picture; r; r = r->next) load_order << r->name;
  QCOMPARE(load_order, list_texts(form));
  if (failing < 0) {
    QCOMPARE(dialogs.messages.size(), 0);
    QCOMPARE(form.set.current_index, 10);
    QCOMPARE(form.Image_canvas->picture_size(), QSize(29, 10));
    QCOMPARE(form.places.load_path, folder.path());
    QCOMPARE(form.record_at(1)->picture->size(), QSize(3000, 2000));
    return;
  }
  QCOMPARE(dialogs.messages.size(), 1);
  QVERIFY2(dialogs.messages[0].text.contains(QFileInfo(files[failing]).fileName()),
           qPrintable(dialogs.messages[0].text));
  const int shown = failing == 0 ? 0 : 1;
  QCOMPARE(form.set.current_index, shown);
  QCOMPARE(form.Image_canvas->picture_size(), failing == 0 ? QSize(7, 7) : QSize(3000, 2000));
  QCOMPARE(form.places.load_path, QString("/before"));
  QCOMPARE(form.set.current_picture, form.record_at(shown));
}

void LoadingTest::cancel_part_way_keeps_what_was_loaded() {
  // Cancel in the window's progress strip while the fourth of five files is awaited: the three
  // before it stay, the first of them shown, and nothing after it joins, though decoded.
  QTemporaryDir folder;
  HeldFiles files(folder, 5, 3);
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.loader->set_reader(files.reader());
  form.places.load_path = "/before";
  dialogs.open_answers << files.paths;

  form.open_images_button->click();
  QTRY_COMPARE(list_texts(form), file_names(files.paths, 3));
  QVERIFY(form.loading());
  QVERIFY(form.load_progress->isVisibleTo(&form));
  QCOMPARE(form.load_progress->text(), "Loading 4 of 5: " + QFileInfo(files.paths[3]).fileName());
  form.load_progress->cancel_button()->click();

  QVERIFY(!form.loading());
  QVERIFY(!form.load_progress->isVisibleTo(&form));
  QTest::qWait(50);  // nothing late joins
  QCOMPARE(list_texts(form), file_names(files.paths, 3));
  QCOMPARE(dialogs.messages.size(), 0);
  QCOMPARE(form.set.current_index, 0);
  QCOMPARE(form.Image_canvas->picture_size(), QSize(10, 8));
  QCOMPARE(form.places.load_path, QString("/before"));
}

void LoadingTest::stepping_while_loading() {
  // The window is usable while a file is still awaited: the images in step and play, commands
  // that change the set wait (and say so), and once the load ends the user's image stays shown.
  QTemporaryDir folder;
  HeldFiles files(folder, 5, 3);
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.loader->set_reader(files.reader());
  dialogs.open_answers << files.paths;

  form.open_images_button->click();
  QTRY_COMPARE(form.image_list_box->count(), 3);
  QCOMPARE(form.Image_canvas->picture_size(), QSize(10, 8));  // the first, shown as it came in
  form.picture_right_button->click();
  QCOMPARE(form.Image_canvas->picture_size(), QSize(11, 8));
  form.picture_right_button->click();
  form.picture_right_button->click();  // round to the first of those in
  QCOMPARE(form.Image_canvas->picture_size(), QSize(10, 8));
  form.picture_left_button->click();
  QCOMPARE(form.Image_canvas->picture_size(), QSize(12, 8));
  form.image_list_box->selectAll();
  form.delete_buttonClick();
  form.add_buttonClick();
  form.find_points_itemClick();  // Ctrl+F
  form.export_view_animation_itemClick();
  QCOMPARE(form.image_list_box->count(), 3);
  QCOMPARE(dialogs.messages.size(), 4);
  QVERIFY(dialogs.messages[0].text.contains("still being loaded"));
  QVERIFY(dialogs.requests.size() == 1);  // no second open dialog
  QVERIFY(form.loading());

  files.released = true;
  form.finish_loading();
  QCOMPARE(list_texts(form), file_names(files.paths, 5));
  QCOMPARE(form.set.current_index, 2);
  QCOMPARE(form.Image_canvas->picture_size(), QSize(12, 8));
  QVERIFY(!form.load_progress->isVisibleTo(&form));
  QCOMPARE(form.places.load_path, folder.path());
}

void LoadingTest::alignment_file_load_keeps_the_users_image() {
  // Marked images are cut as they join, without being shown: the image the user went to while
  // the rest loads stays the one on the canvas.
  QTemporaryDir folder;
  HeldFiles files(folder, 5, 3, [](int i) { return QColor(40 * i, 100, 200); });
  QString ini = "[main]\ncount=5\nleft=3\nright=3\ntop=2\nbase=2\npath=" + folder.path() + "/\n";
  for (int i = 0; i < 5; ++i)
    ini += QString("[pic_%1]\nname=%2\naligned=1\nx=6\ny=5\n")
               .arg(i + 1)
               .arg(QFileInfo(files.paths[i]).fileName());
  const QString set_file = folder.filePath("set.tvr");
  QFile file(set_file);
  QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ini.toUtf8()) > 0);
  file.close();
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.loader->set_reader(files.reader());
  const auto shown_colour = [&form] {
    const QImage& shown = form.Image_canvas->picture();
    return shown.pixel(shown.width() / 2, shown.height() / 2);
  };
  form.open_alignment_file(set_file);
  QTRY_COMPARE(form.image_list_box->count(), 3);
  QCOMPARE(form.Image_canvas->picture_size(), QSize(6, 4));  // the first, cut
  QCOMPARE(shown_colour(), qRgb(0, 100, 200));
  form.picture_right_button->click();
  QCOMPARE(shown_colour(), qRgb(40, 100, 200));

  files.released = true;
  form.finish_loading();
  QVERIFY(dialogs.messages.isEmpty());
  QCOMPARE(form.image_list_box->count(), 5);
  QCOMPARE(form.set.current_index, 1);
  QCOMPARE(shown_colour(), qRgb(40, 100, 200));
  form.picture_right_button->click();
  form.picture_right_button->click();
  form.picture_right_button->click();
  QCOMPARE(form.Image_canvas->picture_size(), QSize(6, 4));
  QCOMPARE(shown_colour(), qRgb(160, 100, 200));  // the last, cut too
}

void LoadingTest::the_first_file_is_decoded_alone() {
  // The first file has the cores to itself: no other file is read before it is in and shown.
  QTemporaryDir folder;
  HeldFiles files(folder, 4, 0);
  std::atomic<int> started_early{0};
  const auto held = files.reader();
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.loader->set_reader([&](const QString& path) {
    if (path != files.held_path && !files.released) ++started_early;
    return held(path);
  });
  dialogs.open_answers << files.paths;

  form.open_images_button->click();
  QTest::qWait(100);
  QCOMPARE(started_early.load(), 0);
  QCOMPARE(form.image_list_box->count(), 0);
  files.released = true;
  form.finish_loading();
  QCOMPARE(list_texts(form), file_names(files.paths, 4));
  QCOMPARE(form.set.current_index, 3);
}

void LoadingTest::cancelled_dialog_changes_nothing() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.places.load_path = "/kept";
  form.add_buttonClick();
  QCOMPARE(dialogs.requests.size(), 1);
  QCOMPARE(dialogs.requests[0].initial_dir, QString("/kept"));
  QCOMPARE(dialogs.requests[0].default_suffix, QString("bmp"));
  QVERIFY(dialogs.requests[0].multiple);
  // The filter offers every kind the program reads, camera and archive kinds included.
  const QString filter = tovra::qt_filter(dialogs.requests[0].filter);
  for (const char* pattern : {"*.bmp", "*.ico", "*.emf", "*.wmf", "*.jpg", "*.jpeg", "*.fits", "*.fit",
                              "*.fts", "*.png", "*.tif", "*.tiff", "*.JPG"})
    QVERIFY2(filter.section(";;", 0, 0).contains(QString(pattern) + " ") ||
                 filter.section(";;", 0, 0).contains(QString(pattern) + ")"),
             pattern);
  QCOMPARE(form.set.image_count, 0);
  QCOMPARE(form.set.current_index, -1);
  QCOMPARE(form.places.load_path, QString("/kept"));
}

void LoadingTest::extract_dir_table_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("dir");
  QTest::newRow("nested") << "/obs/m31.bmp"
                          << "/obs";
  QTest::newRow("deeper, with a space") << "/images/set 1/m31.bmp"
                                        << "/images/set 1";
  QTest::newRow("only leading separator") << "/m31.bmp"
                                          << "";
  QTest::newRow("no separator") << "m31.bmp"
                                << "";
  QTest::newRow("relative") << "sets/m31.bmp"
                            << "sets";
  QTest::newRow("trailing separator") << "/obs/"
                                      << "/obs";
}

void LoadingTest::extract_dir_table() {
  QFETCH(QString, path);
  QFETCH(QString, dir);
  QCOMPARE(extract_dir(path), dir);
}

QTEST_MAIN(LoadingTest)
#include "test_loading.moc"
