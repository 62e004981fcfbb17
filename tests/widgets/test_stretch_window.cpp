// The Stretch window driven with the mouse: dragging a marker reports the stretch live, the markers
// keep their order, Auto restores the automatic stretch, and the check reports linking.

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "widgets/histogram_view.h"
#include "widgets/stretch_window.h"

using namespace tovra;
using Marker = HistogramView::Marker;

Q_DECLARE_METATYPE(Marker)

namespace {

// A sky near 1,000 with its spread, over 900 to 1,300.
Histogram sky_histogram() {
  Histogram histogram;
  histogram.low = 900;
  histogram.high = 1300;
  for (int i = 0; i < 100; ++i) {
    const double v = 900 + 4 * (i + 0.5);
    histogram.counts.push_back(qint64(100000 * std::exp(-(v - 1000) * (v - 1000) / 200)) + 3);
  }
  return histogram;
}

const Stretch automatic = Stretch::from_points(972, 990, 1250);

// Presses the left button at `from`, moves to `to` in steps, releases there.
void drag(QWidget* widget, QPoint from, QPoint to) {
  QTest::mousePress(widget, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 4; ++i) QTest::mouseMove(widget, from + (to - from) * i / 4);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

Stretch last_stretch(const QSignalSpy& spy) {
  return spy.last().first().value<Stretch>();
}

}  // namespace

class StretchWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();
  void dragging_a_marker_data();
  void dragging_a_marker();
  void markers_keep_their_order();
  void auto_restores_the_automatic_stretch();
  void histogram_is_drawn();
  void linking_is_reported();

 private:
  StretchWindow* window_ = nullptr;
  HistogramView* view_ = nullptr;
};

void StretchWindowTest::init() {
  window_ = new StretchWindow;
  window_->resize(420, 240);
  window_->set_picture(sky_histogram(), automatic, automatic);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_));
  view_ = window_->histogram_view();
}

void StretchWindowTest::cleanup() {
  delete window_;
}

void StretchWindowTest::dragging_a_marker_data() {
  QTest::addColumn<Marker>("marker");
  QTest::addColumn<int>("by");  // pixels to the right
  QTest::newRow("black point right") << Marker::black << 6;
  QTest::newRow("black point left") << Marker::black << -20;
  QTest::newRow("midtone right") << Marker::midtone << 30;
  QTest::newRow("white point left") << Marker::white << -80;
}

// The marker under the mouse follows it, the value under the mouse is reported, and the other points
// stay (the midtone keeps its place between the black and white points when they move).
void StretchWindowTest::dragging_a_marker() {
  QFETCH(Marker, marker);
  QFETCH(int, by);
  QSignalSpy changes(window_, &StretchWindow::stretch_changed);
  const QPoint from(view_->marker_x(marker), view_->height() - 6);
  drag(view_, from, from + QPoint(by, 0));

  QCOMPARE(changes.count(), 4);  // live: once for every step of the move
  const Stretch s = last_stretch(changes);
  const double moved_to = view_->value_at(from.x() + by);
  const double tolerance = 1e-6 * 1000;
  const auto near = [&](double a, double b) { return std::abs(a - b) < tolerance; };
  switch (marker) {
    case Marker::black:
      QVERIFY(near(s.black_point(), moved_to) && near(s.white_point(), 1250));
      QVERIFY(near(s.midtone, automatic.midtone));
      break;
    case Marker::midtone:
      QVERIFY(near(s.midtone_point(), moved_to) && near(s.black_point(), 972) && near(s.white_point(), 1250));
      break;
    case Marker::white:
      QVERIFY(near(s.white_point(), moved_to) && near(s.black_point(), 972));
      QVERIFY(near(s.midtone, automatic.midtone));
      break;
    case Marker::none:
      break;
  }
  QCOMPARE(view_->marker_x(marker), from.x() + by);
  QCOMPARE(window_->stretch().black_point(), s.black_point());
}

void StretchWindowTest::markers_keep_their_order() {
  QSignalSpy changes(window_, &StretchWindow::stretch_changed);
  const int y = view_->height() - 6;
  drag(view_, QPoint(view_->marker_x(Marker::midtone), y), QPoint(view_->width() - 2, y));
  Stretch s = last_stretch(changes);
  QVERIFY(s.midtone_point() < s.white_point() && s.white_point() == 1250);
  drag(view_, QPoint(view_->marker_x(Marker::black), y), QPoint(view_->width() + 50, y));
  s = last_stretch(changes);
  QVERIFY(s.black_point() < s.midtone_point() && s.midtone_point() < s.white_point());
}

void StretchWindowTest::auto_restores_the_automatic_stretch() {
  QSignalSpy changes(window_, &StretchWindow::stretch_changed);
  const QPoint from(view_->marker_x(Marker::black), view_->height() - 6);
  drag(view_, from, from + QPoint(40, 0));
  QVERIFY(window_->stretch().black_point() > 980);

  QTest::mouseClick(window_->auto_button(), Qt::LeftButton);
  const Stretch s = last_stretch(changes);
  QCOMPARE(s.black_point(), automatic.black_point());
  QCOMPARE(s.midtone_point(), automatic.midtone_point());
  QCOMPARE(s.white_point(), automatic.white_point());
  QCOMPARE(view_->marker_x(Marker::black), from.x());

  window_->set_no_data();
  QVERIFY(!window_->auto_button()->isEnabled());
  const int before = changes.count();
  drag(view_, from, from + QPoint(40, 0));
  QCOMPARE(changes.count(), before);
}

// The sky's peak shows as a tall column, bins with few pixels as short ones.
void StretchWindowTest::histogram_is_drawn() {
  const QImage shown = view_->grab().toImage();
  const auto column_height = [&](double value) {
    const int x = int(view_->x_of(value));
    int lit = 0;
    for (int y = 0; y < shown.height(); ++y)
      lit += qBlue(shown.pixel(x, y)) > 180 && qRed(shown.pixel(x, y)) < 170;
    return lit;
  };
  QVERIFY2(column_height(1000) > 3 * column_height(1200) && column_height(1200) > 0,
           qPrintable(QString("%1 and %2").arg(column_height(1000)).arg(column_height(1200))));
}

void StretchWindowTest::linking_is_reported() {
  QSignalSpy linked(window_, &StretchWindow::linked_changed);
  window_->set_linked(true);
  QCOMPARE(linked.count(), 0);
  QTest::mouseClick(window_->linked_box(), Qt::LeftButton);
  QCOMPARE(linked.count(), 1);
  QCOMPARE(linked.last().first().toBool(), false);
  QVERIFY(!window_->linked());
}

QTEST_MAIN(StretchWindowTest)
#include "test_stretch_window.moc"
