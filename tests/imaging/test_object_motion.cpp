// The motion of a marked object: its rate in pixels per hour and its position angle, measured from
// picture up towards picture left (north through east on a north-up, east-left picture).

#include <QtTest>

#include "imaging/object_motion.h"

using tovra::format_motion;
using tovra::object_motion;
using tovra::ObjectMark;

namespace {

const QDateTime start(QDate(2024, 3, 1), QTime(22, 10, 30), Qt::UTC);

ObjectMark mark(double x, double y, int seconds) {
  return {QPointF(x, y), start.addSecs(seconds)};
}

}  // namespace

class ObjectMotionTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void known_motion_data();
  void known_motion();
  void too_few_marks();
  void shown_text();
};

void ObjectMotionTest::known_motion_data() {
  QTest::addColumn<QList<ObjectMark>>("marks");
  QTest::addColumn<double>("rate");
  QTest::addColumn<double>("angle");
  QTest::newRow("up") << QList{mark(100, 100, 0), mark(100, 90, 1800)} << 20.0 << 0.0;
  QTest::newRow("left") << QList{mark(100, 100, 0), mark(90, 100, 1800)} << 20.0 << 90.0;
  QTest::newRow("down") << QList{mark(100, 100, 0), mark(100, 110, 3600)} << 10.0 << 180.0;
  QTest::newRow("right") << QList{mark(100, 100, 0), mark(130, 100, 3600)} << 30.0 << 270.0;
  QTest::newRow("up and left") << QList{mark(0, 0, 0), mark(-3, -3, 900)} << std::hypot(12.0, 12.0) << 45.0;
  // Past down (180) towards right by the angle whose tangent is 4 / 3.
  QTest::newRow("down and right") << QList{mark(0, 0, 0), mark(4, 3, 3600)} << 5.0
                                  << 180 + std::atan(4.0 / 3) * 180 / M_PI;
  // Three exposures at uneven times on one line, 30 px/h right and 40 px/h up: the fit is that
  // line, short of up (360) by the angle whose tangent is 30 / 40.
  QTest::newRow("three marks") << QList{mark(10, 10, 0), mark(16, 2, 720), mark(25, -10, 1800)} << 50.0
                               << 360 - std::atan(0.75) * 180 / M_PI;
  // Marks given out of time order, one without a time stamp that is left out.
  QTest::newRow("unordered, one untimed")
      << QList{mark(25, -10, 1800), ObjectMark{QPointF(500, 500), {}}, mark(10, 10, 0)} << 50.0
      << 360 - std::atan(0.75) * 180 / M_PI;
  QTest::newRow("still") << QList{mark(10, 10, 0), mark(10, 10, 600)} << 0.0 << 0.0;
}

void ObjectMotionTest::known_motion() {
  QFETCH(QList<ObjectMark>, marks);
  QFETCH(double, rate);
  QFETCH(double, angle);
  const auto motion = object_motion(std::vector<ObjectMark>(marks.begin(), marks.end()));
  QVERIFY(motion);
  QVERIFY2(std::abs(motion->pixels_per_hour - rate) < 1e-9,
           qPrintable(QString::number(motion->pixels_per_hour)));
  QVERIFY2(std::abs(motion->position_angle - angle) < 1e-9,
           qPrintable(QString::number(motion->position_angle)));
}

void ObjectMotionTest::too_few_marks() {
  QVERIFY(!object_motion({}));
  QVERIFY(!object_motion({mark(1, 1, 0)}));
  QVERIFY(!object_motion({mark(1, 1, 0), ObjectMark{QPointF(5, 5), {}}}));
  QVERIFY(!object_motion({mark(1, 1, 60), mark(9, 9, 60)}));  // both at one time
}

void ObjectMotionTest::shown_text() {
  QCOMPARE(format_motion({QPointF(), 12.345, 245.04}), QString("12.3 px/h  PA 245.0\u00b0"));
  QCOMPARE(format_motion({QPointF(), 3, 359.97}), QString("3.0 px/h  PA 0.0\u00b0"));
}

QTEST_GUILESS_MAIN(ObjectMotionTest)
#include "test_object_motion.moc"
