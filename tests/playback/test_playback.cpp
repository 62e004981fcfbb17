// Stepping and timed playback through the main window: every transition of the playback states,
// wrap-around, the interval field, and ticks of the real timer.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "form_fixture.h"
#include "platform/interval_timer.h"

namespace {

// Puts the main window into a start state, fires one event by name and compares the playback
// flags, the timer, the list and the shown picture with a table row. Ticks in the table are direct
// calls of the timer's handler, so those rows do not depend on real time; only the last test waits
// for the timer itself. The other tests set up a window of their own for wrap-around, an empty
// set, the millisecond box and the text of the interval field. The field's text is set before the
// click that reads it, because a start converts it at that moment.
enum class Start { stopped, forwards, backwards, without_steps };

// Puts the window into `start`; the playing states run with a field of 5 (5000 ms).
void enter(Ttovra_form& form, Start start) {
  form.interval_edit->setText(start == Start::without_steps ? "0" : "5");
  // Starting with a field of 0 gives a slide show whose timer is enabled but has a period of 0, so
  // nothing ticks.
  if (start == Start::forwards || start == Start::without_steps) form.animate_right_button->click();
  if (start == Start::backwards) form.animate_left_button->click();
}

// An event name that matches none of these tests does nothing, so a misspelt name in a row shows
// up only if the row expects a change.
void fire(FormFixture& f, const QString& event) {
  Ttovra_form& form = f.form;
  if (event == ">>") form.animate_right_button->click();
  if (event == "<<") form.animate_left_button->click();
  if (event == ">") form.picture_right_button->click();
  if (event == "<") form.picture_left_button->click();
  if (event == "stop") form.stop_button->click();
  if (event == "tick") form.image_timerTimer();
  if (event == "close") form.close();
}

}  // namespace

// Lets QTest keep a Start in a QVariant, which addColumn and QFETCH need. The macro specialises a
// Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Start)

class PlaybackTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // QTest pairs a test with its table by the _data suffix and runs the test once for each row, so
  // the two have to be renamed together.
  void transitions_data();
  void transitions();
  void stepping_wraps_data();
  void stepping_wraps();
  void no_images_no_playback();
  void msec_check_applies_at_the_next_start();
  void interval_field_rewrites_other_text();
  void real_timer_steps_in_the_direction_chosen();
};

void PlaybackTest::transitions_data() {
  QTest::addColumn<Start>("start");
  QTest::addColumn<QString>("event");
  QTest::addColumn<QString>("field");  // the interval field at the event; "keep" leaves it
  QTest::addColumn<bool>("slide_show");
  QTest::addColumn<bool>("backwards");
  QTest::addColumn<bool>("timer_enabled");
  // Signed 64 bits hold both the marker -1 and the largest unsigned period, 4294967295, without
  // the two being confused.
  QTest::addColumn<qint64>("period");  // -1: as it was before the event
  QTest::addColumn<bool>("ticking");
  QTest::addColumn<int>("shown");
  QTest::addColumn<QString>("message");

  const QString keep = "keep";
  const QString no_message;
  using S = Start;
  // Three images, entry 1 current.
  QTest::newRow(">> from stopped") << S::stopped << ">>"
                                   << "2" << true << false << true << 2000ll << true << 1 << no_message;
  QTest::newRow("<< from stopped") << S::stopped << "<<"
                                   << "2" << true << true << true << 2000ll << true << 1 << no_message;
  QTest::newRow("<< turns forward playback")
      << S::forwards << "<<"
      << "5" << true << true << true << 5000ll << true << 1 << no_message;
  QTest::newRow(">> with a new interval")
      << S::forwards << ">>"
      << "3" << true << false << true << 3000ll << true << 1 << no_message;
  QTest::newRow("field 0 from stopped") << S::stopped << ">>"
                                        << "0" << true << false << true << 0ll << false << 1 << no_message;
  QTest::newRow("field 0 while playing") << S::backwards << ">>"
                                         << "0" << true << false << true << 0ll << false << 1 << no_message;
  // 4294968 s is 4294968000 ms, 705 more than an unsigned 32-bit period can hold, so the largest
  // value is expected instead of a wrapped one.
  QTest::newRow("period beyond 32 bits is clamped")
      << S::stopped << ">>"
      << "4294968" << true << false << true << 4294967295ll << true << 1 << no_message;
  // The failed conversion leaves the timer off and its period alone, yet the slide show flag is
  // expected to be set and the list disabled: the state changes before the text is converted.
  QTest::newRow("empty field from stopped")
      << S::stopped << ">>"
      << "" << true << false << false << -1ll << false << 1 << "'' is not a valid integer value";
  // The timer stays enabled with period 0 from the earlier start; only the direction changes.
  QTest::newRow("empty field without steps")
      << S::without_steps << "<<"
      << "" << true << true << true << 0ll << false << 1 << "'' is not a valid integer value";
  // The new direction holds although the text is refused, and playback goes on with the old 5000
  // ms.
  QTest::newRow("empty field while playing")
      << S::forwards << "<<"
      << "" << true << true << true << 5000ll << true << 1 << "'' is not a valid integer value";
  // This text does not fit an int, so the conversion itself fails; 4294968 above does fit, and
  // only its product with 1000 is clamped.
  QTest::newRow("out of range while playing") << S::backwards << ">>"
                                              << "99999999999" << true << false << true << 5000ll << true << 1
                                              << "'99999999999' is not a valid integer value";
  QTest::newRow("> from stopped") << S::stopped << ">" << keep << false << false << false << -1ll << false
                                  << 2 << no_message;
  // A single step records its direction even when nothing plays, hence backwards is true without a
  // slide show.
  QTest::newRow("< from stopped") << S::stopped << "<" << keep << false << true << false << -1ll << false << 0
                                  << no_message;
  // The step happens at once, from 1 to 0, and the running timer keeps its period but now goes
  // backwards.
  QTest::newRow("< turns forward playback")
      << S::forwards << "<" << keep << true << true << true << 5000ll << true << 0 << no_message;
  QTest::newRow("> turns backward playback")
      << S::backwards << ">" << keep << true << false << true << 5000ll << true << 2 << no_message;
  QTest::newRow("> during forward playback")
      << S::forwards << ">" << keep << true << false << true << 5000ll << true << 2 << no_message;
  QTest::newRow("tick forwards") << S::forwards << "tick" << keep << true << false << true << 5000ll << true
                                 << 2 << no_message;
  QTest::newRow("tick backwards") << S::backwards << "tick" << keep << true << true << true << 5000ll << true
                                  << 0 << no_message;
  // A timeout delivered after a stop must not move the picture, so the handler has to look at the
  // playback state.
  QTest::newRow("stale tick when stopped")
      << S::stopped << "tick" << keep << false << false << false << -1ll << false << 1 << no_message;
  // Stopping keeps the last direction and resets the period to 0.
  QTest::newRow("stop while playing")
      << S::backwards << "stop" << keep << false << true << false << 0ll << false << 1 << no_message;
  QTest::newRow("stop without steps")
      << S::without_steps << "stop" << keep << false << false << false << 0ll << false << 1 << no_message;
  // The expected period is 0 and not -1: a stop writes the period even when nothing was playing.
  QTest::newRow("stop when stopped") << S::stopped << "stop" << keep << false << false << false << 0ll
                                     << false << 1 << no_message;
  QTest::newRow("closing stops") << S::forwards << "close" << keep << false << false << false << 0ll << false
                                 << 1 << no_message;
}

void PlaybackTest::transitions() {
  QFETCH(Start, start);
  QFETCH(QString, event);
  QFETCH(QString, field);
  QFETCH(bool, slide_show);
  QFETCH(bool, backwards);
  QFETCH(bool, timer_enabled);
  QFETCH(qint64, period);
  QFETCH(bool, ticking);
  QFETCH(int, shown);
  QFETCH(QString, message);

  FormFixture f(3);
  Ttovra_form& form = f.form;
  f.click_entry(1);
  t_picture* const current = form.set.current_picture;
  enter(form, start);
  QVERIFY(f.dialogs.messages.isEmpty());
  // Read after enter(), so that -1 in a row stands for the period which the start state set, such
  // as 5000.
  const qint64 period_before = form.image_timer->interval();
  // Comes after enter(), which writes the field itself and would overwrite this text.
  if (field != "keep") form.interval_edit->setText(field);

  fire(f, event);

  QCOMPARE(form.playback.slide_show, slide_show);
  QCOMPARE(form.playback.play_backwards, backwards);
  QCOMPARE(form.image_timer->enabled(), timer_enabled);
  QCOMPARE(qint64(form.image_timer->interval()), period == -1 ? period_before : period);
  QCOMPARE(form.image_timer->running(), ticking);
  QCOMPARE(form.image_list_box->isEnabled(), !slide_show);
  QCOMPARE(form.set.current_index, shown);
  QCOMPARE(f.shown_picture(), shown);
  QCOMPARE(form.set.current_picture, current);  // steps never change the current record
  if (message.isEmpty()) {
    QVERIFY(f.dialogs.messages.isEmpty());
  } else {
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, message);
    QCOMPARE(f.dialogs.messages[0].caption, QString("Tovra Comparator"));
    QCOMPARE(f.dialogs.messages[0].icon, tovra::MessageIcon::stop);
  }
}

void PlaybackTest::stepping_wraps_data() {
  QTest::addColumn<int>("images");
  QTest::addColumn<int>("from");
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("reached");
  QTest::newRow("3 images, > from the last") << 3 << 2 << ">" << 0;
  QTest::newRow("3 images, < from the first") << 3 << 0 << "<" << 2;
  QTest::newRow("1 image, >") << 1 << 0 << ">" << 0;
  QTest::newRow("1 image, <") << 1 << 0 << "<" << 0;
  // With no current entry the index is -1; a step forwards gives the first entry and a step
  // backwards the last, index 2 of three.
  QTest::newRow("no current entry, >") << 3 << -1 << ">" << 0;
  QTest::newRow("no current entry, <") << 3 << -1 << "<" << 2;
}

void PlaybackTest::stepping_wraps() {
  QFETCH(int, images);
  QFETCH(int, from);
  QFETCH(QString, button);
  QFETCH(int, reached);
  FormFixture f(images);
  f.form.image_list_box->setCurrentRow(images - 1);  // the focused entry, which a step leaves alone
  // Set directly, so that the step starts from `from` while the focus stays on the last row.
  f.form.set.current_index = from;
  // With one image the step lands where it began. On an emptied canvas the later check of the
  // shown picture proves that the step drew it.
  f.form.Image_canvas->set_picture({});

  fire(f, button);

  QCOMPARE(f.form.set.current_index, reached);
  QCOMPARE(f.shown_picture(), reached);
  // The selection follows the step, whereas the focused row checked next does not.
  QCOMPARE(f.selected_rows(), QList<int>{reached});
  QCOMPARE(f.form.image_list_box->item_index(), images - 1);
}

void PlaybackTest::no_images_no_playback() {
  FormFixture f(0);
  Ttovra_form& form = f.form;
  form.interval_edit->setText("");  // would fail the conversion, were it reached
  for (QPushButton* button : {form.animate_left_button, form.picture_left_button, form.picture_right_button,
                              form.animate_right_button})
    button->click();
  QVERIFY(!form.playback.slide_show);
  QCOMPARE(form.set.current_index, -1);
  QVERIFY(form.image_list_box->isEnabled());
  QVERIFY(f.dialogs.messages.isEmpty());

  // Disabled by hand, as no playback has done so here; otherwise the check that a stop enables the
  // list would prove nothing.
  form.image_list_box->setEnabled(false);
  form.stop_button->click();
  QCOMPARE(form.image_timer->interval(), 0u);
  QVERIFY(!form.image_timer->enabled());
  QVERIFY(form.image_list_box->isEnabled());
}

void PlaybackTest::msec_check_applies_at_the_next_start() {
  FormFixture f(2);
  Ttovra_form& form = f.form;
  form.interval_edit->setText("2");
  form.animate_right_button->click();
  QCOMPARE(form.image_timer->interval(), 2000u);
  // The box changes the scale from 1000 to 1 at once, but the running timer keeps 2000 ms. The
  // next start converts the field again: 2 x 1 gives 2 ms.
  form.msec_check->click();
  QCOMPARE(form.playback.interval_scale, 1);
  QCOMPARE(form.image_timer->interval(), 2000u);
  form.animate_right_button->click();
  QCOMPARE(form.image_timer->interval(), 2u);
  form.msec_check->click();
  QCOMPARE(form.playback.interval_scale, 1000);
}

void PlaybackTest::interval_field_rewrites_other_text() {
  FormFixture f(0);
  QLineEdit* field = f.form.interval_edit;
  field->clear();
  QCOMPARE(field->text(), QString());
  // The keys arrive one by one: "2" is kept, then "2a" makes the whole text "1".
  QTest::keyClicks(field, "2a");
  QCOMPARE(field->text(), QString("1"));
  // Text set by the program is rewritten as well, not only typed keys.
  field->setText("-5");
  QCOMPARE(field->text(), QString("1"));
  field->setText("007");
  QCOMPARE(field->text(), QString("007"));
}

void PlaybackTest::real_timer_steps_in_the_direction_chosen() {
  FormFixture f(3);
  Ttovra_form& form = f.form;
  f.click_entry(1);
  form.msec_check->setChecked(true);
  form.interval_edit->setText("1");
  QSignalSpy ticks(form.image_timer, &tovra::IntervalTimer::timeout);
  form.animate_left_button->click();
  // Four ticks from entry 1 show 0, 2, 1, 0, so the run passes the wrap at least once.
  QTRY_VERIFY(ticks.count() >= 4);
  form.stop_button->click();
  const int steps = int(ticks.count());
  // The % operator keeps the sign of a negative left side, so 3 is added before the second one.
  // For 5 steps, (1 - 5) % 3 is -1, and -1 + 3 gives entry 2.
  QCOMPARE(form.set.current_index, ((1 - steps) % 3 + 3) % 3);
  QCOMPARE(f.shown_picture(), form.set.current_index);
  QTest::qWait(20);  // nothing further arrives once stopped
  QCOMPARE(int(ticks.count()), steps);
}

// The form's widgets need a QApplication, which the guiless variant would not create.
QTEST_MAIN(PlaybackTest)
#include "test_playback.moc"
