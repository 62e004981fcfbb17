// The Play menu's keys through the window: stepping, playing, stopping and deleting the image
// shown; that typing in the interval field is left alone and a click on the picture gives the keys
// back; that a held step key drops the presses queued while a step was shown; that the arrows of
// a capture run still nudge the frame; that hidden playback buttons take their keys with them;
// and the File keys, no key serving two commands.

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QSet>
#include <QtTest>

#include "form_fixture.h"

namespace {

void press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(widget, key, modifiers);
}

constexpr auto ctrl = Qt::ControlModifier;

}  // namespace

class PlayKeysTest : public QObject {
  Q_OBJECT

  // A shown, active window with the pictures a to d, showing d, the canvas's panel focused.
  struct Window : FormFixture {
    Window() : FormFixture(4) {
      form.show();
      form.activateWindow();
      if (!QTest::qWaitForWindowActive(&form)) qFatal("the window never became active");
      form.setFocus();
    }
  };

 private Q_SLOTS:
  void keys_step_play_stop_and_delete();
  void keys_do_nothing_while_typing_the_interval();
  void a_click_on_the_picture_gives_the_keys_back();
  void a_held_step_key_drops_the_presses_queued_while_busy();
  void file_keys_and_no_key_twice();
  void arrows_of_a_capture_run_still_nudge_the_frame();
  void hidden_buttons_take_their_keys_along();
};

void PlayKeysTest::keys_step_play_stop_and_delete() {
  Window w;
  QCOMPARE(w.shown_picture(), 3);
  press(&w.form, Qt::Key_Period, ctrl);  // next: wraps to the first
  QCOMPARE(w.shown_picture(), 0);
  QCOMPARE(w.list_letters(), "Abcd");
  press(&w.form, Qt::Key_Comma, ctrl);  // previous
  QCOMPARE(w.shown_picture(), 3);

  press(&w.form, Qt::Key_P, ctrl);
  QVERIFY(w.form.playback.slide_show);
  QVERIFY(!w.form.playback.play_backwards);
  QVERIFY(!w.form.image_list_box->isEnabled());
  press(&w.form, Qt::Key_Escape);
  QVERIFY(!w.form.playback.slide_show);
  press(&w.form, Qt::Key_P, ctrl | Qt::ShiftModifier);
  QVERIFY(w.form.playback.slide_show);
  QVERIFY(w.form.playback.play_backwards);
  // Deleting is one of the commands that wait while playback runs.
  press(&w.form, Qt::Key_Delete, ctrl);
  QCOMPARE(w.load_order(), "abcd");
  press(&w.form, Qt::Key_Escape);

  // Delete the image shown (b), whatever else the list has selected; c takes its place.
  press(&w.form, Qt::Key_Period, ctrl);
  press(&w.form, Qt::Key_Period, ctrl);
  QCOMPARE(w.shown_picture(), 1);
  w.select({0, 1, 3});
  press(&w.form, Qt::Key_Delete, ctrl);
  QCOMPARE(w.load_order(), "acd");
  QCOMPARE(w.list_letters(), "aCd");
  QCOMPARE(w.shown_picture(), 2);
  // The last image deleted: the one before it is shown.
  press(&w.form, Qt::Key_Period, ctrl);
  press(&w.form, Qt::Key_Delete, ctrl);
  QCOMPARE(w.load_order(), "ac");
  QCOMPARE(w.shown_picture(), 2);
}

void PlayKeysTest::keys_do_nothing_while_typing_the_interval() {
  Window w;
  w.form.interval_edit->setFocus();
  w.form.interval_edit->selectAll();
  QTest::keyClicks(w.form.interval_edit, "25");
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Period, ctrl}, std::pair{Qt::Key_Comma, ctrl},
                                       std::pair{Qt::Key_P, ctrl}, std::pair{Qt::Key_Delete, ctrl}}) {
    press(w.form.interval_edit, key, modifiers);
    QCOMPARE(w.shown_picture(), 3);
    QVERIFY(!w.form.playback.slide_show);
    QCOMPARE(w.load_order(), "abcd");
  }
  QTest::keyClicks(w.form.interval_edit, "0");
  QCOMPARE(w.form.interval_edit->text(), "250");
  // Esc in the field does not stop playback either; the menu item still does.
  w.form.animate_right_buttonClick();
  press(w.form.interval_edit, Qt::Key_Escape);
  QVERIFY(w.form.playback.slide_show);
  w.form.stop_item->trigger();
  QVERIFY(!w.form.playback.slide_show);
}

void PlayKeysTest::a_click_on_the_picture_gives_the_keys_back() {
  Window w;
  w.form.interval_edit->setFocus();
  QTest::keyClicks(w.form.interval_edit, "5");
  press(w.form.interval_edit, Qt::Key_Period, ctrl);
  QCOMPARE(w.shown_picture(), 3);
  const QPoint middle = w.form.Image_canvas->rect().center();
  QTest::mouseClick(w.form.Image_canvas, Qt::LeftButton, Qt::NoModifier, middle);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.form.Image_canvas));
  press(QApplication::focusWidget(), Qt::Key_Period, ctrl);
  QCOMPARE(w.shown_picture(), 0);
  press(QApplication::focusWidget(), Qt::Key_Comma, ctrl);
  QCOMPARE(w.shown_picture(), 3);
}

// Presses as the window system delivers them, with the time it made them: a repeat of the held
// key made before the last step showed has waited in the queue and is dropped; a later repeat,
// and any press of its own, steps.
void PlayKeysTest::a_held_step_key_drops_the_presses_queued_while_busy() {
  Window w;
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus);
  const auto deliver = [&](ulong stamp, bool repeat) {
    qt_sendShortcutOverrideEvent(focus, stamp, Qt::Key_Period, ctrl, QString(), repeat);
  };
  deliver(100000, false);
  QCOMPARE(w.shown_picture(), 0);
  deliver(100000, true);  // made with the first, delivered after its step
  deliver(100000, true);
  QCOMPARE(w.shown_picture(), 0);
  QTest::qWait(30);
  deliver(100000 + 1000, true);  // made after the step showed
  QCOMPARE(w.shown_picture(), 1);
  deliver(100000, false);  // a press of its own is never dropped
  QCOMPARE(w.shown_picture(), 2);
  // The buttons and the menu step whatever the keys did before.
  w.form.next_image_item->trigger();
  QCOMPARE(w.shown_picture(), 3);
}

void PlayKeysTest::file_keys_and_no_key_twice() {
  Window w;
  press(&w.form, Qt::Key_O, ctrl);
  QCOMPARE(w.dialogs.requests.size(), 1);
  QVERIFY(w.dialogs.requests[0].multiple);  // Open images
  press(&w.form, Qt::Key_S, ctrl);
  QCOMPARE(w.dialogs.requests.size(), 2);
  QVERIFY(w.dialogs.requests[1].filter.startsWith("Alignment files|*.tvr"));
  QVERIFY(w.dialogs.requests[1].confirm_overwrite);  // Save alignment file
  QSet<QKeySequence> seen;
  for (const QAction* item : w.form.findChildren<QAction*>()) {
    for (const QKeySequence& key : item->shortcuts()) {
      QVERIFY2(!seen.contains(key), qPrintable(key.toString() + " twice, again for " + item->text()));
      seen.insert(key);
    }
  }
}

void PlayKeysTest::arrows_of_a_capture_run_still_nudge_the_frame() {
  Window w;
  if (w.form.frame.cursor_mode != 2) w.form.cursor_buttonClick();  // the extended cursor
  w.form.chain_buttonClick();
  w.form.accept_frame_buttonClick();
  QCOMPARE(w.form.capture.chain_state, std::uint8_t(4));
  w.form.Image_canvasMouseMove(w.form.Image_canvas->rect().center());
  press(&w.form, Qt::Key_Left);
  press(&w.form, Qt::Key_Up);
  QCOMPARE(QPoint(w.form.frame.nudge_x, w.form.frame.nudge_y), QPoint(-1, -1));
  // Stepping moves on; deleting waits for the run (a right click removes an image of a run).
  const int shown = w.shown_picture();
  press(&w.form, Qt::Key_Delete, ctrl);
  QCOMPARE(w.load_order(), "abcd");
  QCOMPARE(w.shown_picture(), shown);
}

void PlayKeysTest::hidden_buttons_take_their_keys_along() {
  Window w;
  w.form.hide_buttonClick();
  QVERIFY(!w.form.next_image_item->isEnabled());
  QVERIFY(!w.form.delete_shown_item->isEnabled());
  press(&w.form, Qt::Key_Period, ctrl);
  press(&w.form, Qt::Key_P, ctrl);
  press(&w.form, Qt::Key_Delete, ctrl);
  QCOMPARE(w.shown_picture(), 3);
  QVERIFY(!w.form.playback.slide_show);
  QCOMPARE(w.load_order(), "abcd");
  w.form.Image_canvasClick();  // the controls come back, and the keys with them
  QVERIFY(w.form.next_image_item->isEnabled());
  press(&w.form, Qt::Key_Period, ctrl);
  QCOMPARE(w.shown_picture(), 0);
}

QTEST_MAIN(PlayKeysTest)
#include "test_play_keys.moc"
