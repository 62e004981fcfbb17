// Export: the numbered names, the order of the list, each picture in its own format, and an
// export that fails part way.

#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "files/file_names.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_list_box.h"

namespace {

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Each test builds its own form, loads small pictures written to the temporary folder, queues the
// answer to the save dialog and starts the export from its button or menu item. The results are
// then read back from the disk, from the recorded dialogs and from the remembered save folder.
class ExportTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  // Qt Test runs all the slots on one object, so they share this folder. The tests keep apart by
  // using different names in it: out, fail, night, link and cuts.
  QString file(const QString& name) const { return dir.filePath(name); }

 private Q_SLOTS:
  // Qt Test pairs a slot ending in _data with the slot of the same name without it and runs the
  // latter once for each row. Renaming one means renaming the other.
  void names_data();
  void names();
  void pictures_in_list_order_each_in_its_own_format();
  void failure_part_way_keeps_the_earlier_files();
  void pictures_of_the_set_are_never_written_over();
};

// The number is padded with zeros to as many digits as the count has, so that sorting by name
// keeps the list order. The counts 9, 10, 99 and 100 stand on both sides of the steps from one
// digit to two and from two to three.
void ExportTest::names_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("last");
  QTest::newRow("9") << "/d/field.bmp" << 9 << "/d/field-1.bmp"
                     << "/d/field-9.bmp";
  QTest::newRow("10") << "/d/field.bmp" << 10 << "/d/field-01.bmp"
                      << "/d/field-10.bmp";
  QTest::newRow("11") << "/d/field.bmp" << 11 << "/d/field-01.bmp"
                      << "/d/field-11.bmp";
  QTest::newRow("99") << "/d/field.bmp" << 99 << "/d/field-01.bmp"
                      << "/d/field-99.bmp";
  QTest::newRow("100") << "/d/field.bmp" << 100 << "/d/field-001.bmp"
                       << "/d/field-100.bmp";
  // The number goes before the first dot of the file name, not the last, so everything from
  // ".night" on stays together.
  QTest::newRow("two dots") << "/d/m31.night.bmp" << 3 << "/d/m31-1.night.bmp"
                            << "/d/m31-3.night.bmp";
  // Dots in the folder part do not count. Looking for the first dot of the whole path would split
  // it inside "night.2".
  QTest::newRow("dot in folder") << "/d/night.2/m31.bmp" << 3 << "/d/night.2/m31-1.bmp"
                                 << "/d/night.2/m31-3.bmp";
  // With no dot in the file name the number goes at the end, and the extension comes from the
  // third argument of export_file_names.
  QTest::newRow("no dot") << "/d.x/field" << 2 << "/d.x/field-1.bmp"
                          << "/d.x/field-2.bmp";
  // A name may hold the text that QString::arg takes for place markers. Putting the chosen name
  // into a pattern and then calling arg again would replace its %1.
  QTest::newRow("percent signs") << "/d/50%1%2.bmp" << 2 << "/d/50%1%2-1.bmp"
                                 << "/d/50%1%2-2.bmp";
}

void ExportTest::names() {
  QFETCH(QString, chosen);
  QFETCH(int, count);
  QFETCH(QString, first);
  QFETCH(QString, last);
  const QStringList names = export_file_names(chosen, count, "bmp");
  // The size comes first because a failed QCOMPARE leaves the function, and first() and last()
  // need a list that is not empty.
  QCOMPARE(names.size(), count);
  QCOMPARE(names.first(), first);
  QCOMPARE(names.last(), last);
}

void ExportTest::pictures_in_list_order_each_in_its_own_format() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.export_buttonClick();  // no images: no dialog
  QCOMPARE(dialogs.requests.size(), 0);

  const QString jpeg = write_picture(file("b.jpg"), 30, 20, Qt::green);
  const QString icon = write_picture(file("c.ico"), 16, 16, Qt::blue);
  form.load_image(write_picture(file("a.bmp"), 40, 30, Qt::red));
  form.load_image(jpeg);
  form.load_image(icon);
  // The first loaded picture is a.bmp, 40 by 30 on disk. Its new raster of 33 by 21 differs from
  // the file, so copying the file would be caught below.
  form.set.first_picture->picture->assign_raster(gradient_picture(33, 21));  // a cut
  // List order: c, a, b.
  form.image_list_box->insertItem(0, form.image_list_box->takeItem(2));
  QVERIFY(QDir(dir.path()).mkdir("out"));
  // The chosen extension matches none of the three pictures, which shows that it goes into the
  // names but does not decide the formats.
  dialogs.save_answers << file("out/field.wmf");
  form.places.save_path = "/started/here";
  form.playback.slide_show = true;  // export goes on during playback

  form.export_images_button->click();

  form.playback.slide_show = false;
  QCOMPARE(dialogs.messages.size(), 0);
  // The call on the empty form asked nothing, so the first request is the one made by the click.
  const tovra::FileRequest& request = dialogs.requests.at(0);
  QCOMPARE(request.title, QString("Export images"));
  QCOMPARE(request.default_suffix, QString("bmp"));
  QCOMPARE(request.initial_dir, QString("/started/here"));
  // The chosen name is not itself written, as the listing below shows, so the dialog has no reason
  // to ask about replacing it.
  QVERIFY(!request.confirm_overwrite);
  QVERIFY(
      request.filter.startsWith("All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|"));
  QCOMPARE(QDir(file("out")).entryList(QDir::Files),
           (QStringList{"field-1.wmf", "field-2.wmf", "field-3.wmf"}));
  // The uncut icon and JPEG keep their own bytes whatever the chosen extension says.
  QCOMPARE(read_all(file("out/field-1.wmf")), read_all(icon));
  QCOMPARE(read_all(file("out/field-3.wmf")), read_all(jpeg));
  // The cut picture is a BMP holding its pixels.
  const QByteArray cut = read_all(file("out/field-2.wmf"));
  QVERIFY(cut.startsWith("BM"));
  QImage written;
  QVERIFY(written.loadFromData(cut, "BMP"));
  // Images in different pixel formats compare as unequal, so the format the BMP reader picked is
  // changed first.
  QCOMPARE(written.convertToFormat(QImage::Format_RGB32), gradient_picture(33, 21));
  QCOMPARE(form.places.save_path, file("out"));
}

void ExportTest::failure_part_way_keeps_the_earlier_files() {
  // A disk that fills up on the second, larger file: the first stays, the second is not left
  // truncated, the third is not written.
  ScriptedDialogs dialogs;
  Ttovra_form form;
  // At three bytes a pixel, an 8 by 8 BMP takes 54 + 192 = 246 bytes and a 40 by 40 one 54 + 4800
  // = 4854. The limit of 1000 lies between them.
  form.load_image(write_picture(file("p.bmp"), 8, 8));
  form.load_image(write_picture(file("q.bmp"), 40, 40));
  form.load_image(write_picture(file("r.bmp"), 8, 8));
  QVERIFY(QDir(dir.path()).mkdir("fail"));
  dialogs.save_answers << file("fail/f.bmp");
  form.places.save_path = "/kept";

  {
    // The limit lasts for this block, so the pictures are written before it and the results are
    // read after it.
    FileSizeLimit full_disk(1000);
    form.export_images_item->trigger();
  }

  // One message for three pictures: the export stops at the first failure.
  QCOMPARE(dialogs.messages.size(), 1);
  QCOMPARE(dialogs.messages[0].caption, QString("Tovra Comparator"));
  QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::stop);
  QVERIFY2(dialogs.messages[0].text.contains(file("fail/f-2.bmp")), qPrintable(dialogs.messages[0].text));
  QCOMPARE(QDir(file("fail")).entryList(QDir::Files), QStringList{"f-1.bmp"});
  QImage first;
  QVERIFY(first.load(file("fail/f-1.bmp")));
  QCOMPARE(first.size(), QSize(8, 8));
  // A failed export leaves the remembered folder as it was, although one file was written.
  QCOMPARE(form.places.save_path, QString("/kept"));
}

void ExportTest::pictures_of_the_set_are_never_written_over() {
  // The pictures field-1.bmp and field-2.bmp exported as "field.bmp", once through a linked
  // spelling of their folder: refused, naming the picture, with nothing written.  An existing file
  // that is no picture of the set is replaced.
  ScriptedDialogs dialogs;
  QVERIFY(QDir(dir.path()).mkdir("night"));
  QVERIFY(QFile::link(file("night"), file("link")));
  Ttovra_form form;
  // In list order these would go to field-1, field-2 and field-3. The red picture would replace
  // the green one's file before that one had its turn.
  form.load_image(write_picture(file("night/other.bmp"), 8, 8, Qt::red));
  form.load_image(write_picture(file("night/field-1.bmp"), 8, 8, Qt::green));
  form.load_image(write_picture(file("night/field-3.bmp"), 8, 8, Qt::blue));
  const QByteArray first = read_all(file("night/field-1.bmp"));
  for (const QString& chosen : {file("night/field.bmp"), file("link/field.bmp")}) {
    // Without this the second round would also count the message of the first.
    dialogs.messages.clear();
    dialogs.save_answers << chosen;
    form.export_images_item->trigger();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::stop);
    // The message spells the folder as it was chosen, so the second round expects the path through
    // the link.
    QVERIFY2(dialogs.messages[0].text.startsWith(QFileInfo(chosen).path() +
                                                 "/field-1.bmp is a picture of the loaded set") &&
                 dialogs.messages[0].text.contains("Nothing was exported."),
             qPrintable(dialogs.messages[0].text));
    QCOMPARE(read_all(file("night/field-1.bmp")), first);
    // This name was free, so its absence shows that the whole export is refused, not just the name
    // that clashes.
    QVERIFY(!QFile::exists(file("night/field-2.bmp")));
  }

  QVERIFY(QDir(dir.path()).mkdir("cuts"));
  // The file shares its name with a picture of the set but lies in another folder, so a check by
  // name alone would refuse it.
  QFile old(file("cuts/field-1.bmp"));
  QVERIFY(old.open(QIODevice::WriteOnly) && old.write("an old export") > 0);
  old.close();
  dialogs.messages.clear();
  dialogs.save_answers << file("cuts/field.bmp");
  form.export_images_item->trigger();
  QCOMPARE(dialogs.messages.size(), 0);
  // The first entry of the list is the red other.bmp, so a red pixel shows that the old text was
  // replaced.
  QCOMPARE(QImage(file("cuts/field-1.bmp")).pixel(0, 0), QColor(Qt::red).rgb());
}

QTEST_MAIN(ExportTest)
#include "test_export.moc"
