// The Play menu's keys through the window: stepping, playing, stopping and deleting the image
// shown; that typing in the interval field is left alone; that the arrows of a capture run still
// nudge the frame; and that hidden playback buttons take their keys with them.

#include <QAction>
#include <QLineEdit>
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
