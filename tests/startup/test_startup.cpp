// The main window as a user first meets it: its state, captions, hints and menus, the about
// window, and closing.

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

#include "about/about_box.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "platform/interval_timer.h"
#include "scripted_dialogs.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

class StartupTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initial_state();
  void window_is_centred_on_the_primary_screen();
  void tool_button_hints_data();
  void tool_button_hints();
  void menus_hold_their_items();
  void about_opens_one_window_at_a_time();
  void exit_closes_like_the_close_box();
};

void StartupTest::initial_state() {
  ScriptedDialogs dialogs;
  Ttovra_form form;
  QCOMPARE(form.windowTitle(), QString("Tovra Comparator. Version 0.1.2"));
  QCOMPARE(tovra_form, &form);
  QCOMPARE(form.image_list_box->count(), 0);
  QCOMPARE(form.set.image_count, 0);
  QCOMPARE(form.set.current_index, -1);
  QVERIFY(form.set.current_picture == nullptr && form.set.first_picture == nullptr);
  QCOMPARE(form.frame.frame_index, -1);
  QCOMPARE(form.playback.slide_show, false);
  QCOMPARE(form.playback.interval_scale, 1000);
  QCOMPARE(form.capture.chain_state, 1);
  QCOMPARE(form.frame.cursor_mode, 1);
  QCOMPARE(form.frame.frame_fixed, true);
  QCOMPARE(form.default_x, 320);
  QCOMPARE(form.default_y, 240);
  QCOMPARE(form.interval_edit->text(), QString("1"));
  QCOMPARE(form.msec_check->isChecked(), false);
  QCOMPARE(form.image_timer->enabled(), false);
  QCOMPARE(form.accept_frame_button->isEnabled(), false);
  QVERIFY(form.places.exe_dir.endsWith('/'));
  // The canvas starts with the splash picture.
  QCOMPARE(form.Image_canvas->picture().size(), QSize(520, 420));
  QVERIFY(dialogs.messages.isEmpty());
}

void StartupTest::window_is_centred_on_the_primary_screen() {
  Ttovra_form form;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect outer = form.frameGeometry();
  QCOMPARE(outer.size(), QSize(696, 534));
  QCOMPARE(outer.left(), screen.left() + (screen.width() - 696) / 2);
  QCOMPARE(outer.top(), screen.top() + (screen.height() - 534) / 2);
}

void StartupTest::tool_button_hints_data() {
  QTest::addColumn<int>("left");
  QTest::addColumn<QString>("hint");
  QTest::newRow("open images") << 0 << "Load Images";
  QTest::newRow("open file") << 24 << "Open image set alignment file";
  QTest::newRow("save file") << 48 << "Save alignment configuration";
  QTest::newRow("export") << 72 << "Export cropped images";
  QTest::newRow("delete") << 104 << "Delete selected images";
  QTest::newRow("chain") << 136 << "Start setting image alignment points";
  QTest::newRow("accept frame") << 160 << "";
  QTest::newRow("cursor") << 184 << "";
  QTest::newRow("align") << 208 << "Align images";
  QTest::newRow("up") << 240 << "Move selected images up";
  QTest::newRow("down") << 264 << "Move selected images down";
}

void StartupTest::tool_button_hints() {
  QFETCH(int, left);
  QFETCH(QString, hint);
  Ttovra_form form;
  QToolButton* found = nullptr;
  for (auto* button : form.upper_panel->findChildren<QToolButton*>())
    if (button->x() == left) found = button;
  QVERIFY(found);
  QCOMPARE(found->toolTip(), hint);
  QCOMPARE(found->size(), QSize(23, 22));
  QVERIFY(!found->icon().isNull());
}

void StartupTest::menus_hold_their_items() {
  Ttovra_form form;
  auto captions = [](QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    return texts;
  };
  QStringList titles;
  for (QAction* action : form.main_menu->actions()) titles << action->text();
  QCOMPARE(titles, (QStringList{"&File", "&Edit", "&View", "Align", "&Play", "&Help"}));
  QCOMPARE(captions(form.file_menu),
           (QStringList{"&Open images", "Open &alignment file", "&Recent alignment files",
                        "&Export cropped images", "Export a&nimation...", "Export animation of the &view...",
                        "&Save alignment file", "E&xit"}));
  QCOMPARE(captions(form.edit_menu), (QStringList{"&Delete selected", "Move image &up", "Move image &down"}));
  QCOMPARE(captions(form.align_menu),
           (QStringList{"&Select alignment points", "&Find the other points", "Toggle point/extended Cursor",
                        "Accept frame", "&Align images", "", "&Mark moving object", "", "Snap to star",
                        "Sub-pixel registration", "", "&Report observations...", "Observer and &object...",
                        "Solve sky position..."}));
  QVERIFY(form.snap_to_star_item->isCheckable());
  QCOMPARE(captions(form.view_menu), (QStringList{"&Fit to window", "&Actual size", "Zoom &in", "Zoom &out",
                                                  "", "&Stretch...", "Same stretch for all &images",
                                                  "&Difference from reference", "Show &time", "&Header"}));
  QCOMPARE(form.fit_to_window_item->shortcut(), QKeySequence("Ctrl+0"));
  QCOMPARE(form.actual_size_item->shortcut(), QKeySequence("Ctrl+1"));
  QCOMPARE(form.zoom_in_item->shortcuts(),
           (QList<QKeySequence>{QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")}));
  QCOMPARE(form.zoom_out_item->shortcut(), QKeySequence("Ctrl+-"));
  QCOMPARE(captions(form.help_menu),
           (QStringList{"&About", "Contents", "What is Morvane", "Morvane Website"}));
  QCOMPARE(captions(form.item_list_menu), (QStringList{"&Insert", "&Delete"}));
  // The items the program has always had keep having no key; those added since carry theirs.
  const std::vector<std::pair<QAction*, const char*>> keyed = {
      {form.find_points_item, "Ctrl+F"},  {form.export_animation_item, "Ctrl+G"},
      {form.mark_object_item, "Ctrl+M"},  {form.stretch_item, "Ctrl+H"},
      {form.same_stretch_item, "Ctrl+L"}, {form.difference_item, "Ctrl+D"},
      {form.show_time_item, "Ctrl+T"},    {form.export_view_animation_item, "Ctrl+Shift+G"},
      {form.open_files_item, "Ctrl+O"},   {form.save_project_item, "Ctrl+S"}};
  for (const auto& [item, key] : keyed) QCOMPARE(item->shortcut(), QKeySequence(key));
  for (QMenu* menu : {form.file_menu, form.edit_menu, form.align_menu, form.help_menu})
    for (QAction* action : menu->actions())
      if (std::none_of(keyed.begin(), keyed.end(), [&](const auto& k) { return k.first == action; }))
        QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->text()));
}

void StartupTest::about_opens_one_window_at_a_time() {
  Ttovra_form form;
  form.about_item->trigger();
  TAboutBox* first = form.AboutBox;
  QVERIFY(first && first->isVisible() && first->about_open);
  QVERIFY(first->windowFlags() & Qt::WindowStaysOnTopHint);
  QCOMPARE(first->size(), QSize(528, 427));
  form.about_item->trigger();
  QCOMPARE(form.AboutBox, first);

  // A click on the picture closes it; the next About opens a new one.
  QTest::mouseClick(first->splash_image, Qt::LeftButton);
  QVERIFY(!first->isVisible());
  QVERIFY(!first->about_open);
  form.about_item->trigger();
  QVERIFY(form.AboutBox && form.AboutBox->isVisible());
  QVERIFY(form.AboutBox->about_open);
}

void StartupTest::exit_closes_like_the_close_box() {
  Ttovra_form form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.exit_item->trigger();
  QVERIFY(!form.isVisible());
}

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
