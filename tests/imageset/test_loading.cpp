// Opening images through the main window: what the list, the chain, the canvas and the
// remembered directory show afterwards, and what survives a failure part way.

#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "imageset/paths.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

class LoadingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString file(const QString& name) const { return dir.filePath(name); }

 private Q_SLOTS:
  void three_files_are_appended_in_dialog_order();
  void opening_after_a_click_still_appends_at_the_end();
  void failure_part_way_keeps_what_was_loaded();
  void failure_reaches_the_default_error_box();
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
  form.image_list_box->setCurrentRow(0);
  form.image_list_boxClick();
  QCOMPARE(form.set.current_picture, form.set.first_picture);

  form.add_buttonClick();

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
  const QImage canvas_before = form.Image_canvas->picture();

  QVERIFY_THROWS_EXCEPTION(tovra::PictureError, form.add_buttonClick());

  QCOMPARE(form.set.image_count, 1);
  QCOMPARE(form.set.current_picture->name, QString("good.bmp"));
  QCOMPARE(form.set.current_index, -1);
  QCOMPARE(form.places.load_path, QString("/before"));
  QCOMPARE(form.Image_canvas->picture(), canvas_before);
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
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].caption, QString("Tovra Comparator"));
    QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::stop);
    QVERIFY2(dialogs.messages[0].text.contains(c.name), qPrintable(dialogs.messages[0].text));
    QVERIFY2(dialogs.messages[0].text.contains(c.reason, Qt::CaseInsensitive),
             qPrintable(dialogs.messages[0].text));
    QCOMPARE(form.set.image_count, 0);
  }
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
