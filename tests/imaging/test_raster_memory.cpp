// Large rasters: the memory of one let go is handed to the next raster that fits it, a few at most
// wait, and all of it goes back to the system when asked.

#include <QtTest>

#include "imaging/raster_memory.h"

class RasterMemoryTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void cleanup() { tovra::release_spare_raster_memory(); }
  void memory_let_go_is_used_again();
};

void RasterMemoryTest::memory_let_go_is_used_again() {
  tovra::release_spare_raster_memory();
  const uchar* first = nullptr;
  {
    QImage frame = tovra::new_raster(4000, 3000, QImage::Format_RGB888);
    QVERIFY(!frame.isNull());
    first = frame.constBits();
    frame.fill(Qt::red);
  }
  QVERIFY(tovra::spare_raster_memory() >= qint64(4000) * 3000 * 3);
  // A raster a little smaller takes it; one much smaller or larger does not.
  QImage cut = tovra::new_raster(3900, 2950, QImage::Format_RGB888);
  QCOMPARE(cut.constBits(), first);
  QCOMPARE(cut.size(), QSize(3900, 2950));
  QCOMPARE(tovra::spare_raster_memory(), 0);
  cut = QImage();
  const QImage small = tovra::new_raster(2000, 1500, QImage::Format_RGB888);
  const QImage large = tovra::new_raster(6000, 4000, QImage::Format_RGB888);
  QVERIFY(small.constBits() != first && large.constBits() != first);
  QVERIFY(tovra::spare_raster_memory() > 0);
  // No more than a few rasters wait.
  {
    std::vector<QImage> many;
    for (int i = 0; i < 12; ++i) many.push_back(tovra::new_raster(2048, 2048, QImage::Format_RGB888));
  }
  QVERIFY(tovra::spare_raster_memory() <= qint64(192) << 20);
  tovra::release_spare_raster_memory();
  QCOMPARE(tovra::spare_raster_memory(), 0);
}

QTEST_GUILESS_MAIN(RasterMemoryTest)
#include "test_raster_memory.moc"
