// The Stretch window driven with the mouse and keys: dragging a marker reports the stretch live,
// the markers keep their order and stay in sight beyond the range, values typed in the fields,
// the presets, Auto restores the automatic stretch, the checks report linking, and the axis
// reads in round numbers.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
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
  void typed_values_data();
  void typed_values();
  void presets_and_curve();
  void markers_beyond_the_range();
  void white_stays_above_the_sky();
  void readable_numbers_data();
  void readable_numbers();
  void axis_ticks_are_round();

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

void StretchWindowTest::typed_values_data() {
  QTest::addColumn<int>("field");  // 0 black, 1 midtone, 2 white
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("black");  // NaN: refused, nothing reported
  QTest::addColumn<double>("white");
  const double refused = std::numeric_limits<double>::quiet_NaN();
  QTest::newRow("black") << 0 << "950" << 950.0 << 1250.0;
  QTest::newRow("white") << 2 << " 1400.5 " << 972.0 << 1400.5;
  QTest::newRow("midtone") << 1 << "1100" << 972.0 << 1250.0;
  QTest::newRow("not a number") << 0 << "dark" << refused << 0.0;
  QTest::newRow("black above white") << 0 << "1300" << refused << 0.0;
  QTest::newRow("white below black") << 2 << "900" << refused << 0.0;
}

// A value typed and confirmed with Return moves its point and keeps the midtone's place between
// the others; a typed midtone is shown mid grey.  Anything else is refused and the field shows the
// point again.
void StretchWindowTest::typed_values() {
  QFETCH(int, field);
  QFETCH(QString, text);
  QFETCH(double, black);
  QFETCH(double, white);
  QSignalSpy changes(window_, &StretchWindow::stretch_changed);
  QLineEdit* edit = field == 0   ? window_->black_field()
                    : field == 1 ? window_->midtone_field()
                                 : window_->white_field();
  const QString before = edit->text();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
  if (std::isnan(black)) {
    QCOMPARE(changes.count(), 0);
    QCOMPARE(edit->text(), before);
    return;
  }
  QCOMPARE(changes.count(), 1);
  const Stretch s = last_stretch(changes);
  QVERIFY(std::abs(s.black_point() - black) < 1e-6 && std::abs(s.white_point() - white) < 1e-6);
  if (field == 1) {
    QVERIFY(std::abs(s.midtone_point() - 1100) < 1e-6);
  } else {
    const double place = (automatic.midtone_point() - 972) / (1250 - 972);
    QVERIFY(std::abs((s.midtone_point() - black) / (white - black) - place) < 1e-6);
  }
}

// Min-max and 99.5 % set the black and white points from the picture's values and keep the curve
// chosen; another curve keeps the points; Auto brings back the automatic (linear) stretch.
void StretchWindowTest::presets_and_curve() {
  QSignalSpy changes(window_, &StretchWindow::stretch_changed);
  QVERIFY(!window_->min_max_button()->isEnabled());
  window_->set_details({100, 65000}, {940, 1400}, {1000, 10}, false);
  QVERIFY(window_->min_max_button()->isEnabled() && !window_->colour_box()->isEnabled());
  window_->curve_box()->setFocus();
  QTest::keyClick(window_->curve_box(), Qt::Key_Down);  // Linear to Asinh
  Stretch s = last_stretch(changes);
  QVERIFY(s.curve == StretchCurve::asinh && s.black_point() == 972 &&
          std::abs(s.white_point() - 1250) < 1e-9);
  QVERIFY(std::abs(s.shown(972 + 0.1 * (1250 - 972)) - curve_value(StretchCurve::asinh, 0.1)) < 1e-9);
  QTest::mouseClick(window_->min_max_button(), Qt::LeftButton);
  s = last_stretch(changes);
  QVERIFY(s.curve == StretchCurve::asinh && s.black_point() == 100 &&
          std::abs(s.white_point() - 65000) < 1e-6);
  QTest::mouseClick(window_->clipped_button(), Qt::LeftButton);
  s = last_stretch(changes);
  QVERIFY(s.black_point() == 940 && std::abs(s.white_point() - 1400) < 1e-9);
  QCOMPARE(window_->white_field()->text(), QString("1400"));
  QTest::mouseClick(window_->auto_button(), Qt::LeftButton);
  s = last_stretch(changes);
  QVERIFY(s.curve == StretchCurve::linear && s.black_point() == 972);
  QCOMPARE(window_->curve_box()->currentIndex(), 0);
}

// Markers beyond the histogram's range are drawn as arrows at the edge, each at its own height,
// and one of them is dragged back in by its arrow.
void StretchWindowTest::markers_beyond_the_range() {
  window_->set_picture(sky_histogram(), automatic, Stretch::from_points(500, 1500, 3000));
  const QImage image = view_->grab().toImage();
  for (Marker m : {Marker::black, Marker::midtone, Marker::white}) QVERIFY(view_->marker_beyond(m));
  QVERIFY(view_->beyond_y(Marker::white) != view_->beyond_y(Marker::midtone));
  const auto arrow_grey = [&](Marker m) {
    const int dx = view_->marker_x(m) < view_->width() / 2 ? -1 : 1;
    return qGray(image.pixel(view_->marker_x(m) + dx, view_->beyond_y(m)));
  };
  QVERIFY2(arrow_grey(Marker::white) > 200 && arrow_grey(Marker::black) < 40,
           qPrintable(QString("%1 %2").arg(arrow_grey(Marker::white)).arg(arrow_grey(Marker::black))));
  QVERIFY(std::abs(arrow_grey(Marker::midtone) - 128) < 20);

  QSignalSpy changes(window_, &StretchWindow::stretch_changed);
  const QPoint arrow(view_->marker_x(Marker::midtone), view_->beyond_y(Marker::midtone));
  drag(view_, arrow, arrow - QPoint(100, 0));
  QVERIFY(changes.count() > 0);
  const Stretch s = last_stretch(changes);
  QVERIFY(std::abs(s.midtone_point() - view_->value_at(arrow.x() - 100)) < 1e-6 && s.white_point() == 3000);
}

// Dragged far left, the white point stops at the sky instead of showing the whole picture white.
void StretchWindowTest::white_stays_above_the_sky() {
  window_->set_details({100, 65000}, {940, 1400}, {1000, 10}, false);
  QSignalSpy changes(window_, &StretchWindow::stretch_changed);
  const QPoint from(view_->marker_x(Marker::white), view_->height() - 6);
  drag(view_, from, QPoint(view_->marker_x(Marker::black) + 2, from.y()));
  const Stretch s = last_stretch(changes);
  QVERIFY2(s.white_point() > 1000 && s.white_point() < 1001, qPrintable(QString::number(s.white_point())));
}

void StretchWindowTest::readable_numbers_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<double>("span");
  QTest::addColumn<QString>("text");
  QTest::newRow("camera frame") << 927.798 << 2000.0 << "928";
  QTest::newRow("narrow span") << 927.798 << 5.0 << "927.80";
  QTest::newRow("float data") << 0.0123456 << 0.1 << "0.012";
  QTest::newRow("negative zero") << -0.2 << 2000.0 << "0";
  QTest::newRow("huge") << 1.23456e12 << 1e12 << "1.235e+12";
}

void StretchWindowTest::readable_numbers() {
  QFETCH(double, value);
  QFETCH(double, span);
  QFETCH(QString, text);
  QCOMPARE(value_text(value, span), text);
}

void StretchWindowTest::axis_ticks_are_round() {
  QCOMPARE(axis_ticks(900, 1300), (std::vector<double>{900, 1000, 1100, 1200, 1300}));
  QCOMPARE(axis_ticks(-0.013, 0.021), (std::vector<double>{-0.01, 0, 0.01, 0.02}));
  QVERIFY(axis_ticks(5, 5).empty());
}

QTEST_MAIN(StretchWindowTest)
#include "test_stretch_window.moc"
