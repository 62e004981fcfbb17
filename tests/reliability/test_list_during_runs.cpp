// The image list is held by timed playback and by an extended-cursor run (from its frame edit to
// its end); whichever of them ends first leaves it disabled while the other still holds it.

#include <QLineEdit>
#include <QtTest>

#include "form_fixture.h"

class ListDuringRunsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void list_follows_playback_and_runs_data();
  void list_follows_playback_and_runs();
};

void ListDuringRunsTest::list_follows_playback_and_runs_data() {
  // Steps: "extended" switches to the extended cursor, "chain" is the capture button, "accept"
  // accepts the frame, "point" takes a point on the canvas, "cursor" is the cursor button,
  // "play" and "stop" start and stop timed playback.  After each step the list is enabled (E)
  // or disabled (D).
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("enabled");
  QTest::newRow("point-cursor run ends during playback")
      << QStringList{"chain", "play", "point", "point", "stop"} << "EDDDE";
  QTest::newRow("frame edit outlasts playback")
      << QStringList{"extended", "chain", "play", "stop", "chain"} << "EDDDE";
  QTest::newRow("extended run outlasts playback")
      << QStringList{"extended", "chain", "accept", "play", "stop", "point", "point"} << "EDDDDDE";
  QTest::newRow("extended run cancelled during playback")
      << QStringList{"extended", "chain", "accept", "play", "chain", "stop"} << "EDDDDE";
  QTest::newRow("cursor button leaves the frame edit during playback")
      << QStringList{"extended", "chain", "play", "cursor", "stop"} << "EDDDE";
}

void ListDuringRunsTest::list_follows_playback_and_runs() {
  QFETCH(QStringList, steps);
  QFETCH(QString, enabled);
  FormFixture fx(2);
  Ttovra_form& form = fx.form;
  if (form.frame.cursor_mode != 1) form.cursor_buttonClick();
  form.interval_edit->setText("1000");  // no tick comes while the test runs
  QString seen;
  for (const QString& step : steps) {
    if (step == "extended") form.cursor_buttonClick();
    if (step == "chain") form.chain_buttonClick();
    if (step == "accept") form.accept_frame_buttonClick();
    if (step == "point") form.Image_canvasMouseDown(Qt::LeftButton, {3, 3});
    if (step == "cursor") form.cursor_buttonClick();
    if (step == "play") form.animate_right_buttonClick();
    if (step == "stop") form.stop_buttonClick();
    seen += form.image_list_box->isEnabled() ? 'E' : 'D';
  }
  QCOMPARE(seen, enabled);
}

QTEST_MAIN(ListDuringRunsTest)
#include "test_list_during_runs.moc"
