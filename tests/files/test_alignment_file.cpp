// The alignment file: the text a save writes, what reading it back restores, files written on
// Windows, a set that moved, the reading defaults and the failures the user is told about.

#include <sys/resource.h>

#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <csignal>

#include "codecs/load_stop.h"
#include "codecs/picture_codec.h"
#include "files/file_names.h"
#include "imageset/batch_loading.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString write_text(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
    qFatal("cannot write %s", qPrintable(path));
  return path;
}

QString write_gradient(const QString& path, int width, int height) {
  if (!gradient_picture(width, height).save(path, "BMP")) qFatal("cannot write %s", qPrintable(path));
  return path;
}

QStringList load_order(const Ttovra_form& form) {
  QStringList names;
  for (t_picture* r = form.set.first_picture; r; r = r->next) names << r->name;
  return names;
}

QStringList aligned_order(const Ttovra_form& form) {
  QStringList names;
  for (t_picture* r = form.set.first_aligned; r; r = r->next_aligned) names << r->name;
  return names;
}

QStringList list_names(const Ttovra_form& form) {
  QStringList names;
  for (int i = 0; i < form.image_list_box->count(); ++i) names << form.image_list_box->item(i)->text();
  return names;
}

void mark(Ttovra_form& form, t_picture* record, int x, int y, int left, int top) {
  record->x = x;
  record->y = y;
  record->offset_left = left;
  record->offset_top = top;
  form.set.append_aligned(record);
}

}  // namespace

class AlignmentFileTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString file(const QString& name) const { return dir.filePath(name); }

  // The worked example: m31_a and m31_b with points on 400 x 300 pictures, m31_c without one,
  // aligned with the extents 186, 210, 135, 162.
  void build_example(Ttovra_form& form, const QString& folder) {
    for (const char* name : {"m31_a.bmp", "m31_b.bmp", "m31_c.bmp"})
      form.load_image(write_gradient(folder + name, 400, 300));
    mark(form, form.set.first_picture, 250, 200, 64, 62);
    mark(form, form.set.first_picture->next, 254, 197, 64, 62);
    form.crop = CropState{};
    form.crop.crop_left = 186;
    form.crop.crop_right = 210;
    form.crop.crop_top = 135;
    form.crop.crop_base = 162;
  }

  QByteArray example_text(const QString& folder) {
    return "[main]\ncount=3\nleft=186\nright=210\ntop=135\nbase=162\npath=" + folder.toUtf8() +
           "\n\n\n[pic_1]\nname=m31_a.bmp\naligned=1\nx=250\ny=200\nleft=64\ntop=62\n"
           "\n\n[pic_2]\nname=m31_b.bmp\naligned=1\nx=254\ny=197\nleft=64\ntop=62\n"
           "\n\n[pic_3]\nname=m31_c.bmp\naligned=0\n";
  }

 private Q_SLOTS:
  void save_writes_the_layout_and_replaces_a_longer_file();
  void reopening_restores_the_set_in_load_order();
  void reopened_marked_images_are_cut_at_once();
  void windows_file_with_crlf_finds_images_beside_it();
  void moved_set_named_relatively_on_the_command_line();
  void set_from_two_folders_moved_with_them_reopens();
  void image_names_relative_to_path_data();
  void image_names_relative_to_path();
  void cancelled_reading_keeps_what_was_read();
  void rebuilt_directory_data();
  void rebuilt_directory();
  void proposed_name_data();
  void proposed_name();
  void missing_keys_take_their_defaults();
  void names_are_read_as_far_as_the_file_holds_them();
  void image_that_cannot_be_loaded_ends_the_reading();
  void missing_file_is_reported();
  void failed_save_keeps_the_old_file();
  void names_with_blanks_at_their_ends_reopen();
  void names_with_line_breaks_are_refused();
  void save_over_a_picture_of_the_set_is_refused();
  void refusals_during_playback();
  void demo_set_opens_cut();
};

void AlignmentFileTest::save_writes_the_layout_and_replaces_a_longer_file() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  const QString folder = dir.path() + "/";
  build_example(form, folder);
  // The list order differs from the load order; the file keeps the load order.
  form.image_list_box->insertItem(0, form.image_list_box->takeItem(2));
  const QString target =
      write_text(file("m31.tvr"), "[main]\ncount=5\n[pic_4]\nname=old.bmp\n[pic_5]\nname=x\n");
  dialogs.save_answers << target;
  form.places.save_path = "/started/here";

  form.save_tva_button->click();

  QCOMPARE(dialogs.messages.size(), 0);
  QCOMPARE(QString::fromUtf8(read_all(target)), QString::fromUtf8(example_text(folder)));
  QCOMPARE(form.places.save_path, dir.path());
  const tovra::FileRequest& request = dialogs.requests.at(0);
  QCOMPARE(request.file_name, QString("m31_a"));
  QCOMPARE(request.initial_dir, QString("/started/here"));
  QCOMPARE(request.default_suffix, QString("tvr"));
  QCOMPARE(
      request.filter,
      QString("Alignment files|*.tvr|IniFile|*.ini|Text|*.txt|All (*.tvr;*.ini;*.txt)|*.tvr;*.ini;*.txt"));
  QVERIFY(request.confirm_overwrite);
}

void AlignmentFileTest::reopening_restores_the_set_in_load_order() {
  ScriptedDialogs dialogs;
  const QString folder = dir.path() + "/";
  write_text(file("set.tvr"), example_text(folder));
  Ttovra_form form;
  form.load_image(write_picture(file("other.bmp"), 10, 10));  // replaced by the file's set
  dialogs.open_answers << QStringList{file("set.tvr")};
  form.places.load_path = "/before";

  form.open_tva_button->click();
  form.finish_loading();

  QCOMPARE(dialogs.messages.size(), 0);
  QCOMPARE(dialogs.requests.at(0).initial_dir, QString("/before"));
  QCOMPARE(dialogs.requests.at(0).default_suffix, QString("tvr"));
  QVERIFY(!dialogs.requests.at(0).multiple);
  QCOMPARE(list_names(form), (QStringList{"m31_a.bmp", "m31_b.bmp", "m31_c.bmp"}));
  QCOMPARE(load_order(form), list_names(form));
  QCOMPARE(aligned_order(form), (QStringList{"m31_a.bmp", "m31_b.bmp"}));
  QCOMPARE(form.set.last_aligned->name, QString("m31_b.bmp"));
  const t_picture* a = form.set.first_picture;
  QCOMPARE((QList<int>{a->x, a->y, a->offset_left, a->offset_top}), (QList<int>{250, 200, 64, 62}));
  const t_picture* c = a->next->next;
  QVERIFY(!c->aligned);
  QCOMPARE((QList<int>{c->x, c->y}), (QList<int>{0, 0}));
  QCOMPARE((QList<int>{form.crop.crop_left, form.crop.crop_right, form.crop.crop_top, form.crop.crop_base}),
           (QList<int>{186, 210, 135, 162}));
  QCOMPARE(form.crop.target_rect, (EdgeRect{0, 0, 396, 297}));
  QCOMPARE(form.set.current_index, 2);
  QCOMPARE(form.set.current_picture, c);
  QCOMPARE(form.image_list_box->sel_count(), 0);
  QCOMPARE(form.Image_canvas->picture().size(), QSize(400, 300));  // the last, uncut image
  QCOMPARE(form.places.load_path, dir.path());
}

void AlignmentFileTest::reopened_marked_images_are_cut_at_once() {
  ScriptedDialogs dialogs;
  const QString folder = dir.path() + "/";
  write_text(file("cut.tvr"), example_text(folder));
  Ttovra_form form;
  form.read_file(file("cut.tvr"));
  form.finish_loading();
  QCOMPARE(dialogs.messages.size(), 0);
  // Each cut is 396 x 297 with its point at (186, 135); the gradient names the source pixel.
  const t_picture* a = form.set.first_picture;
  const t_picture* b = a->next;
  QCOMPARE(a->picture->raster().size(), QSize(396, 297));
  QCOMPARE(b->picture->raster().size(), QSize(396, 297));
  QCOMPARE(QColor(a->picture->raster().pixel(186, 135)), QColor(qRgb(186, 138, 0)));
  QCOMPARE(QColor(b->picture->raster().pixel(186, 135)), QColor(qRgb(190, 135, 0)));
  QCOMPARE(b->next->picture->raster().size(), QSize(400, 300));
}

void AlignmentFileTest::windows_file_with_crlf_finds_images_beside_it() {
  ScriptedDialogs dialogs;
  QTemporaryDir sky;
  write_gradient(sky.filePath("M31_A.BMP"), 40, 30);
  write_picture(sky.filePath("m31_c.bmp"), 20, 10);
  const QString tvr =
      write_text(sky.filePath("m31.tvr"),
                 "[MAIN]\r\nCount=2\r\nleft=5\r\nright=6\r\ntop=7\r\nbase=8\r\npath=C:\\sky\\\r\n"
                 "[pic_1]\r\nname=M31_A.BMP\r\naligned=1\r\nx=20\r\ny=15\r\nleft=0\r\ntop=0\r\n"
                 "[PIC_2]\r\nname=m31_c.bmp\r\naligned=0\r\n");
  Ttovra_form form;
  form.read_file(tvr);
  form.finish_loading();
  QCOMPARE(dialogs.messages.size(), 0);
  QCOMPARE(list_names(form), (QStringList{"M31_A.BMP", "m31_c.bmp"}));
  QCOMPARE(form.set.image_dir, sky.path() + "/");
  QCOMPARE(aligned_order(form), QStringList{"M31_A.BMP"});
  QCOMPARE((QList<int>{form.crop.crop_left, form.crop.crop_right, form.crop.crop_top, form.crop.crop_base}),
           (QList<int>{5, 6, 7, 8}));
}

void AlignmentFileTest::moved_set_named_relatively_on_the_command_line() {
  // Saved in one folder, then moved with its images to another and opened from a shell by a
  // name relative to the current directory.
  QTemporaryDir home;
  QVERIFY(QDir(home.path()).mkpath("old/set"));
  const QString old_folder = home.path() + "/old/set/";
  {
    ScriptedDialogs dialogs;
    Ttovra_form form;
    build_example(form, old_folder);
    dialogs.save_answers << old_folder + "m31.tvr";
    form.write_buttonClick();
  }
  QVERIFY(QDir(home.path()).rename("old", "moved"));
  const QString previous = QDir::currentPath();
  QVERIFY(QDir::setCurrent(home.path()));
  ScriptedDialogs dialogs;
  Ttovra_form form(QStringList{"moved/set/m31.tvr", "ignored.tvr"});
  form.finish_loading();
  QDir::setCurrent(previous);
  QCOMPARE(dialogs.messages.size(), 0);
  QCOMPARE(list_names(form), (QStringList{"m31_a.bmp", "m31_b.bmp", "m31_c.bmp"}));
  QCOMPARE(form.set.image_dir, home.path() + "/moved/set/");
  QCOMPARE(form.places.load_path, home.path() + "/moved/set");
}

void AlignmentFileTest::set_from_two_folders_moved_with_them_reopens() {
  // Images from two nights' folders, one of them with a point, saved beside the second night's
  // images; then the whole tree is moved and the set opened from the menu.  A name given as a full
  // path is used as it stands.
  QTemporaryDir home;
  QTemporaryDir elsewhere;
  QVERIFY(QDir(home.path()).mkpath("sky/night1") && QDir(home.path()).mkpath("sky/night2"));
  const QString night1 = home.path() + "/sky/night1/", night2 = home.path() + "/sky/night2/";
  const QString far = write_picture(elsewhere.filePath("far.bmp"), 9, 9);
  {
    ScriptedDialogs dialogs;
    Ttovra_form form;
    form.load_image(write_gradient(night1 + "a.bmp", 40, 30));
    form.load_image(write_gradient(night2 + "b.bmp", 40, 30));
    mark(form, form.set.first_picture, 20, 15, 0, 0);
    dialogs.save_answers << night2 + "set.tvr";
    form.write_buttonClick();
    QCOMPARE(dialogs.messages.size(), 0);
  }
  QByteArray text = read_all(night2 + "set.tvr");
  QVERIFY2(text.contains("path=" + night2.toUtf8() + "\n"), text.constData());
  QVERIFY2(text.contains("name=../night1/a.bmp\n") && text.contains("name=b.bmp\n"), text.constData());
  write_text(night2 + "set.tvr", text.replace("count=2", "count=3") + "[pic_3]\nname=" + far.toUtf8() + "\n");
  QVERIFY(QDir(home.path()).rename("sky", "moved"));

  ScriptedDialogs dialogs;
  Ttovra_form form;
  dialogs.open_answers << QStringList{home.path() + "/moved/night2/set.tvr"};
  form.open_tva_file_item->trigger();
  form.finish_loading();

  QCOMPARE(dialogs.messages.size(), 0);
  QCOMPARE(list_names(form), (QStringList{"a.bmp", "b.bmp", "far.bmp"}));
  QCOMPARE(aligned_order(form), QStringList{"a.bmp"});
  QCOMPARE(form.set.first_picture->picture->size(), QSize(40, 30));
  QCOMPARE(form.set.current_index, 2);
}

void AlignmentFileTest::image_names_relative_to_path_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("image_dir");
  QTest::addColumn<QString>("stored");
  QTest::newRow("in path") << "/sky/n2/"
                           << "/sky/n2/"
                           << "m31.fits";
  QTest::newRow("sibling folder") << "/sky/n2/"
                                  << "/sky/n1/"
                                  << "../n1/m31.fits";
  QTest::newRow("subfolder") << "/sky/"
                             << "/sky/n1/"
                             << "n1/m31.fits";
  QTest::newRow("same folder spelt longer") << "/sky/n2/"
                                            << "/sky/n1/../n2/"
                                            << "m31.fits";
  QTest::newRow("no path") << ""
                           << "/sky/n1/"
                           << "/sky/n1/m31.fits";
  QTest::newRow("image without folder") << "/sky/"
                                        << ""
                                        << "m31.fits";
}

void AlignmentFileTest::image_names_relative_to_path() {
  QFETCH(QString, path);
  QFETCH(QString, image_dir);
  QFETCH(QString, stored);
  QCOMPARE(stored_image_name(path, image_dir, "m31.fits"), stored);
  QCOMPARE(QDir::cleanPath(image_path_for_name(path.isEmpty() ? "/other/" : path, stored)),
           QDir::cleanPath(image_dir.isEmpty() ? path + "m31.fits" : image_dir + "m31.fits"));
}

void AlignmentFileTest::cancelled_reading_keeps_what_was_read() {
  // Cancelled while the second of three images is awaited: the first stays, cut and shown, and
  // the folder is not remembered, as after a failure, but no box tells of it.
  ScriptedDialogs dialogs;
  const QString folder = dir.path() + "/";
  for (const char* name : {"m31_a.bmp", "m31_b.bmp", "m31_c.bmp"}) write_gradient(folder + name, 400, 300);
  const QString tvr = write_text(file("cancel.tvr"), example_text(folder));
  Ttovra_form form;
  form.loader->set_reader([](const QString& path) {
    while (path.endsWith("m31_b.bmp") && !tovra::load_stopped()) QThread::msleep(2);
    return tovra::load_picture(path);
  });
  form.places.load_path = "/before";
  form.read_file(tvr);
  QTRY_COMPARE(list_names(form), QStringList{"m31_a.bmp"});
  form.cancel_load();
  QVERIFY(!form.loading());
  QCOMPARE(dialogs.messages.size(), 0);
  QCOMPARE(list_names(form), QStringList{"m31_a.bmp"});
  QCOMPARE(form.set.first_picture->picture->size(), QSize(396, 297));
  QCOMPARE(form.set.current_index, 0);
  QCOMPARE(form.places.load_path, QString("/before"));
}

void AlignmentFileTest::rebuilt_directory_data() {
  QTest::addColumn<QString>("file_name");
  QTest::addColumn<QString>("current_dir");
  QTest::addColumn<QString>("expected");
  QTest::newRow("absolute") << "/sky/m31/set.tvr"
                            << "/home/u"
                            << "/sky/m31/";
  QTest::newRow("in the root") << "/set.tvr"
                               << "/home/u"
                               << "/";
  QTest::newRow("bare name") << "set.tvr"
                             << "/home/u"
                             << "/home/u/";
  QTest::newRow("relative with folder") << "sets/set.tvr"
                                        << "/home/u"
                                        << "/home/u/sets/";
  QTest::newRow("current is the root") << "set.tvr"
                                       << "/"
                                       << "/";
  QTest::newRow("dots in folders") << "night.2/set.tvr"
                                   << "/home/u"
                                   << "/home/u/night.2/";
}

void AlignmentFileTest::rebuilt_directory() {
  QFETCH(QString, file_name);
  QFETCH(QString, current_dir);
  QFETCH(QString, expected);
  QCOMPARE(image_dir_from_file_name(file_name, current_dir), expected);
}

void AlignmentFileTest::proposed_name_data() {
  QTest::addColumn<QString>("image");
  QTest::addColumn<QString>("proposed");
  QTest::newRow("one dot") << "m31_a.bmp"
                           << "m31_a";
  QTest::newRow("two dots") << "m31.2003.bmp"
                            << "m31";
  QTest::newRow("no dot") << "m31"
                          << "m31";
}

void AlignmentFileTest::proposed_name() {
  QFETCH(QString, image);
  QFETCH(QString, proposed);
  QCOMPARE(proposed_file_name(image), proposed);
}

void AlignmentFileTest::missing_keys_take_their_defaults() {
  ScriptedDialogs dialogs;
  write_picture(file("keep1.bmp"), 10, 10);
  write_picture(file("keep2.bmp"), 12, 12);
  Ttovra_form form;
  form.load_image(file("keep1.bmp"));
  form.load_image(file("keep2.bmp"));
  form.set.current_index = 0;
  // No count (or one that is no number): nothing is deleted or loaded, the extents take their
  // defaults, the last image of the old set is shown and the remembered directory moves.
  form.read_file(write_text(file("empty.tvr"), "[main]\ncount=many\n"));
  form.finish_loading();
  QCOMPARE(list_names(form), (QStringList{"keep1.bmp", "keep2.bmp"}));
  QCOMPARE((QList<int>{form.crop.crop_left, form.crop.crop_right, form.crop.crop_top, form.crop.crop_base}),
           (QList<int>{320, 240, 320, 240}));
  QCOMPARE(form.set.current_index, 1);
  QCOMPARE(form.Image_canvas->picture().size(), QSize(12, 12));
  QCOMPARE(form.places.load_path, dir.path());

  // A marked record without a point gets (320, 240) and offsets 0; "path" defaults to the
  // directory of the last image loaded.
  form.read_file(write_text(file("marked.tvr"), "[main]\ncount=1\n[pic_1]\nname=keep1.bmp\naligned=7\n"));
  form.finish_loading();
  QCOMPARE(dialogs.messages.size(), 0);
  const t_picture* r = form.set.first_picture;
  QCOMPARE(list_names(form), QStringList{"keep1.bmp"});
  QVERIFY(r->aligned);
  QCOMPARE((QList<int>{r->x, r->y, r->offset_left, r->offset_top}), (QList<int>{320, 240, 0, 0}));
  QCOMPARE(form.set.first_aligned, r);
}

void AlignmentFileTest::names_are_read_as_far_as_the_file_holds_them() {
  // A section without a name is skipped; a huge count over a few sections reads those and
  // ends (it would otherwise look up two thousand million sections).
  ScriptedDialogs dialogs;
  write_picture(file("b.bmp"), 10, 10);
  write_picture(file("c.bmp"), 10, 10);
  const QString path = dir.path() + "/";
  Ttovra_form form;
  form.read_file(write_text(file("gaps.tvr"), "[main]\ncount=2147483647\npath=" + path.toUtf8() +
                                                  "\n[pic_1]\naligned=1\n[pic_2]\nname=b.bmp\n"
                                                  "[pic_03]\nname=no.bmp\n[pic_3]\nname=c.bmp\n"));
  form.finish_loading();
  QCOMPARE(dialogs.messages.size(), 0);
  QCOMPARE(list_names(form), (QStringList{"b.bmp", "c.bmp"}));
  QVERIFY(form.set.first_aligned == nullptr);
  QCOMPARE(form.set.current_index, 1);
}

void AlignmentFileTest::image_that_cannot_be_loaded_ends_the_reading() {
  ScriptedDialogs dialogs;
  write_picture(file("first.bmp"), 10, 10);
  const QString path = dir.path() + "/";
  const QString tvr = write_text(file("broken.tvr"), "[main]\ncount=3\npath=" + path.toUtf8() +
                                                         "\n[pic_1]\nname=first.bmp\n[pic_2]\nname=gone.bmp\n"
                                                         "[pic_3]\nname=first.bmp\n");
  dialogs.open_answers << QStringList{tvr};
  Ttovra_form form;
  form.places.load_path = "/before";
  form.open_tva_file_item->trigger();
  form.finish_loading();
  QCOMPARE(dialogs.messages.size(), 1);
  QCOMPARE(dialogs.messages[0].caption, QString("Tovra Comparator"));
  QVERIFY2(dialogs.messages[0].text.contains("gone.bmp"), qPrintable(dialogs.messages[0].text));
  QCOMPARE(list_names(form), QStringList{"first.bmp"});
  QCOMPARE(form.set.current_index, 0);  // shown as soon as it came in
  QCOMPARE(form.places.load_path, QString("/before"));
}

void AlignmentFileTest::missing_file_is_reported() {
  // From the command line and from the menu: "Cant open : " and the name as given; nothing
  // changes, not even the extents.  A folder is no file.
  ScriptedDialogs dialogs;
  Ttovra_form form(QStringList{"no/such.tvr"});
  form.finish_loading();
  QCOMPARE(dialogs.messages.size(), 1);
  QCOMPARE(dialogs.messages[0].text, QString("Cant open : no/such.tvr"));
  QCOMPARE(dialogs.messages[0].caption, QString("Error"));
  QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::none);
  QCOMPARE(form.set.image_count, 0);
  form.crop.crop_left = 7;
  form.places.load_path = "/kept";
  dialogs.open_answers << QStringList{dir.path()};
  form.read_buttonClick();
  QCOMPARE(dialogs.messages.size(), 2);
  QCOMPARE(dialogs.messages[1].text, "Cant open : " + dir.path());
  QCOMPARE(form.crop.crop_left, 7);
  QCOMPARE(form.places.load_path, QString("/kept"));
}

void AlignmentFileTest::failed_save_keeps_the_old_file() {
  // A full disk, played by a file size limit (which binds root as well): the new file cannot be
  // written, the old one stays whole, no temporary file is left, and the user is told.
  ScriptedDialogs dialogs;
  QTemporaryDir folder;
  Ttovra_form form;
  build_example(form, folder.path() + "/");
  const QByteArray old_text = "[main]\ncount=0\nleft=1\n";
  const QString target = write_text(folder.filePath("full.tvr"), old_text);
  dialogs.save_answers << target;
  form.places.save_path = "/kept";

  {
    FileSizeLimit full_disk(16);
    form.save_tva_button->click();
  }

  QCOMPARE(dialogs.messages.size(), 1);
  QCOMPARE(dialogs.messages[0].text, "Unable to write to " + target);
  QCOMPARE(dialogs.messages[0].caption, QString("Tovra Comparator"));
  QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::stop);
  QCOMPARE(read_all(target), old_text);
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
           (QStringList{"full.tvr", "m31_a.bmp", "m31_b.bmp", "m31_c.bmp"}));
  QCOMPARE(form.places.save_path, QString("/kept"));
}

void AlignmentFileTest::names_with_blanks_at_their_ends_reopen() {
  // Reading trims a value's blanks, so these names are written quoted; ordinary names stay bare,
  // as older readers expect them.
  ScriptedDialogs dialogs;
  QTemporaryDir folder;
  const QStringList names{" lead.bmp", "\t two.bmp", "ok.bmp"};
  Ttovra_form form;
  for (const QString& name : names) form.load_image(write_picture(folder.filePath(name), 10, 10));
  const QString target = folder.filePath("odd.tvr");
  dialogs.save_answers << target;
  form.save_tva_button->click();
  QCOMPARE(dialogs.messages.size(), 0);
  const QByteArray text = read_all(target);
  QVERIFY2(text.contains("name=\" lead.bmp\"\n") && text.contains("name=\"\t two.bmp\"\n") &&
               text.contains("name=ok.bmp\n"),
           text.constData());

  Ttovra_form reopened;
  reopened.read_file(target);
  reopened.finish_loading();
  QCOMPARE(dialogs.messages.size(), 0);
  QCOMPARE(load_order(reopened), names);
}

void AlignmentFileTest::names_with_line_breaks_are_refused() {
  // A line break would cut the name on reading and plant lines of its own: the save is refused
  // before a name is asked for, and nothing is written.
  ScriptedDialogs dialogs;
  QTemporaryDir folder;
  Ttovra_form form;
  form.load_image(write_picture(folder.filePath("ok.bmp"), 10, 10));
  form.load_image(write_picture(folder.filePath("new\nline.bmp"), 10, 10));
  dialogs.save_answers << folder.filePath("set.tvr");
  form.save_tva_button->click();
  QCOMPARE(dialogs.requests.size(), 0);
  QCOMPARE(dialogs.messages.size(), 1);
  QVERIFY2(dialogs.messages[0].text.contains("\"new\\nline.bmp\" holds a line break"),
           qPrintable(dialogs.messages[0].text));
  QCOMPARE(dialogs.messages[0].icon, tovra::MessageIcon::stop);
  QVERIFY(!QFile::exists(folder.filePath("set.tvr")));
}

void AlignmentFileTest::save_over_a_picture_of_the_set_is_refused() {
  ScriptedDialogs dialogs;
  QTemporaryDir folder;
  Ttovra_form form;
  const QString picture = write_picture(folder.filePath("m31.bmp"), 10, 10);
  const QByteArray bytes = read_all(picture);
  form.load_image(picture);
  dialogs.save_answers << picture;
  form.save_tva_button->click();
  QCOMPARE(dialogs.messages.size(), 1);
  QVERIFY2(dialogs.messages[0].text.startsWith(picture + " is a picture of the loaded set"),
           qPrintable(dialogs.messages[0].text));
  QCOMPARE(read_all(picture), bytes);
}

void AlignmentFileTest::refusals_during_playback() {
  // While playback runs, opening and saving alignment files do nothing (no dialog opens), and
  // an empty set is not saved; the reading defaults are reset all the same.
  ScriptedDialogs dialogs;
  Ttovra_form form;
  form.write_buttonClick();
  QCOMPARE(dialogs.requests.size(), 0);
  form.load_image(write_picture(file("p.bmp"), 10, 10));
  form.playback.slide_show = true;
  form.default_x = 1;
  form.default_y = 2;
  form.read_buttonClick();
  form.write_buttonClick();
  QCOMPARE(dialogs.requests.size(), 0);
  QCOMPARE(form.default_x, 320);
  QCOMPARE(form.default_y, 240);
  QCOMPARE(form.set.image_count, 1);
  form.playback.slide_show = false;
}

void AlignmentFileTest::demo_set_opens_cut() {
  // The run command's demo: its stored directory does not exist, so the images beside it are read.
  ScriptedDialogs dialogs;
  Ttovra_form form(QStringList{source_path("examples/demo/demo.tvr")});
  form.finish_loading();
  QCOMPARE(dialogs.messages.size(), 0);
  QCOMPARE(form.set.image_dir, source_path("examples/demo/"));
  QCOMPARE(aligned_order(form), (QStringList{"demo_1.jpg", "demo_2.jpg", "demo_3.bmp", "demo_4.jpg"}));
  for (const t_picture* r = form.set.first_picture; r; r = r->next)
    QCOMPARE(r->picture->raster().size(), QSize(1006, 753));
  QCOMPARE(form.set.current_index, 3);
}

QTEST_MAIN(AlignmentFileTest)
#include "test_alignment_file.moc"
