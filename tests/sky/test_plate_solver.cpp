// Plate solving with astrometry.net's solver on frames rendered from real Tycho-2 stars with a
// known world coordinate system; the cards carried through maps of pixels; the solver missing,
// cancelled and out of time.

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

#include "imaging/picture.h"
#include "imaging/sky/plate_solver.h"
#include "tycho_field.h"

using tovra::sky::FitsPixelMap;

Q_DECLARE_METATYPE(TanField)
Q_DECLARE_METATYPE(FitsPixelMap)

namespace {

// The largest distance, in arcseconds, between the sky positions of the corners and centre of a
// frame of `width` x `height` through `cards` and `truth`.
double worst_error(const QStringList& cards, const QStringList& truth, int width, int height) {
  double worst = 0;
  const double xs[] = {1, (width + 1) / 2.0, double(width)}, ys[] = {1, (height + 1) / 2.0, double(height)};
  for (double x : xs)
    for (double y : ys) {
      const auto got = sky_at(cards, x, y), want = sky_at(truth, x, y);
      if (!got || !want) return 1e9;
      worst = std::max(worst, separation_arcsec(*got, *want));
    }
  return worst;
}

// True while process `pid` runs (a zombie waiting for its parent has ended).
bool process_alive(qint64 pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close > 0 && text.mid(close + 2, 1) != "Z";
}

}  // namespace

class TestPlateSolver : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void solves_real_star_fields_data() {
    QTest::addColumn<TanField>("field");
    QTest::addColumn<bool>("hint");
    //                                         ra     dec   "/px  turn  mirror  w     h
    QTest::newRow("turned, scale known") << TanField{150.2, 20.3, 5, 30, false, 1200, 800} << true;
    QTest::newRow("mirrored, scale unknown") << TanField{83.8, -5.4, 5, -75, true, 1200, 800} << false;
    QTest::newRow("near the pole") << TanField{40, 86.5, 4, 170, false, 1500, 1000} << true;
  }

  void solves_real_star_fields() {
    QFETCH(TanField, field);
    QFETCH(bool, hint);
    const auto where = tovra::sky::locate_solver({});
    if (!where.missing.isEmpty()) QSKIP(qPrintable(where.missing));
    const QString index = finest_tycho_index(where.index_folder);
    const double radius = std::hypot(field.width, field.height) * field.arcsec_per_pixel / 3600 / 2 + 0.1;
    const auto stars = tycho_stars(index, field.ra, field.dec, radius);
    QVERIFY2(stars.size() > 20, qPrintable(QString("%1 catalogue stars").arg(stars.size())));
    const tovra::Picture picture(tovra::PictureKind::png, render_tycho_frame(field, stars));

    tovra::sky::SolveRequest request;
    if (hint) request.arcsec_per_pixel = field.arcsec_per_pixel * 1.05;  // a header's scale is rarely exact
    request.time_limit_s = 100;
    const auto result = tovra::sky::solve_plate(picture, request, where);
    QVERIFY2(result.solved, qPrintable(result.message));
    QVERIFY(result.cards.filter(QRegularExpression("^CTYPE1  = 'RA---TAN")).size() == 1);
    for (const QString& card : result.cards) QCOMPARE(card.size(), 80);
    const double error = worst_error(result.cards, tan_cards(field), field.width, field.height);
    QVERIFY2(error < 1.0, qPrintable(QString("%1\" off").arg(error)));
  }

  // Cards with distortion terms carried through a map of pixels: the target pixel shows the sky of
  // the source pixel it maps to, to a thousandth of an arcsecond (dropping the distortion would
  // miss by an arcsecond at the edges).
  void carries_wcs_through_pixel_maps_data() {
    QTest::addColumn<FitsPixelMap>("map");
    const double c = std::cos(0.5), s = std::sin(0.5);
    QTest::newRow("whole-pixel shift") << FitsPixelMap{1, 0, 0, 1, 123, -45};
    QTest::newRow("turn and scale") << FitsPixelMap{1.02 * c, -1.02 * s, 1.02 * s, 1.02 * c, 500.25, -200.5};
    QTest::newRow("half turn") << FitsPixelMap{-1, 0, 0, -1, 1001, 801};
    QTest::newRow("rows flipped") << FitsPixelMap{1, 0, 0, -1, 0, 801};
  }

  void carries_wcs_through_pixel_maps() {
    QFETCH(FitsPixelMap, map);
    QStringList cards = tan_cards(TanField{10, 40, 2, 20, false, 1000, 800});
    cards[0] = "CTYPE1  = 'RA---TAN-SIP'";
    cards[1] = "CTYPE2  = 'DEC--TAN-SIP'";
    const auto card = [](const char* key, double v) {
      return QString("%1= %2").arg(key, -8).arg(v, 20, 'E', 12);
    };
    cards << "A_ORDER =                    2"
          << "B_ORDER =                    2" << card("A_2_0", 6e-6) << card("A_1_1", -4.5e-6)
          << card("A_0_2", 3e-6) << card("B_2_0", -3e-6) << card("B_0_2", 7.5e-6);
    const QStringList carried = tovra::sky::carry_wcs(cards, map);
    for (double x : {1.0, 250.5, 700.0})
      for (double y : {1.0, 400.0, 799.0}) {
        const double sx = map.m11 * x + map.m12 * y + map.dx, sy = map.m21 * x + map.m22 * y + map.dy;
        const auto want = sky_at(cards, sx, sy), got = sky_at(carried, x, y);
        QVERIFY(want && got);
        QVERIFY2(separation_arcsec(*want, *got) < 1e-3,
                 qPrintable(QString("(%1, %2): %3\"").arg(x).arg(y).arg(separation_arcsec(*want, *got))));
      }
    // The distortion matters at this size: without it the corner's sky is arcseconds away.
    QStringList plain = cards.filter(QRegularExpression("^(CTYPE|CRVAL|CRPIX|CD)"));
    plain.replaceInStrings("-SIP", "    ");
    QVERIFY(separation_arcsec(*sky_at(plain, 1, 1), *sky_at(cards, 1, 1)) > 2);
  }

  // Where the solver or its index files are missing, the message names the Debian packages.
  void missing_solver_names_the_packages_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("index_files");
    QTest::addColumn<bool>("by_environment");
    QTest::addColumn<QString>("named");
    QTest::newRow("no solver") << "/nowhere/solve-field" << true << false << "/nowhere/solve-field";
    QTest::newRow("no solver on the path") << "no-such-solve-field" << true << true << "no-such-solve-field";
    QTest::newRow("no index files") << "/bin/sh" << false << false << "No star index files";
  }

  void missing_solver_names_the_packages() {
    QFETCH(QString, program);
    QFETCH(bool, index_files);
    QFETCH(bool, by_environment);
    QFETCH(QString, named);
    QTemporaryDir folder;
    if (index_files) QFile(folder.filePath("index-4107.fits")).open(QIODevice::WriteOnly);
    tovra::sky::SolverSetup setup{by_environment ? QString() : program, folder.path()};
    if (by_environment) qputenv("TOVRA_SOLVE_FIELD", program.toLocal8Bit());
    const auto where = tovra::sky::locate_solver(setup);
    qunsetenv("TOVRA_SOLVE_FIELD");
    QVERIFY(where.missing.contains(named));
    QVERIFY(where.missing.contains("\"astrometry.net\""));
    QVERIFY(where.missing.contains("\"astrometry-data-tycho2\""));
    QImage image(64, 64, QImage::Format_Grayscale8);
    image.fill(10);
    const auto result = tovra::sky::solve_plate(tovra::Picture(tovra::PictureKind::png, image), {}, where);
    QVERIFY(!result.solved);
    QCOMPARE(result.message, where.missing);
  }

  // A solver that never ends is stopped, with the search it started, when the user cancels and
  // when the time limit passes.
  void stops_a_solver_that_runs_on_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled") << true;
    QTest::newRow("out of time") << false;
  }

  void stops_a_solver_that_runs_on() {
    QFETCH(bool, cancel);
    QTemporaryDir folder;
    QFile(folder.filePath("index-4107.fits")).open(QIODevice::WriteOnly);
    const QString script = folder.filePath("solve-field");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString("#!/bin/sh\nsleep 300 &\necho $! > %1/child\necho searching\nwait\n")
                   .arg(folder.path())
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto where = tovra::sky::locate_solver({script, folder.path()});
    QVERIFY2(where.missing.isEmpty(), qPrintable(where.missing));

    std::atomic<bool> stop{false};
    QStringList lines;
    tovra::sky::SolveRequest request;
    request.time_limit_s = cancel ? 60 : 1;
    QImage image(64, 64, QImage::Format_Grayscale8);
    image.fill(10);
    std::thread canceller([&] {
      if (!cancel) return;
      QThread::msleep(700);
      stop = true;
    });
    QElapsedTimer clock;
    clock.start();
    const auto result = tovra::sky::solve_plate(tovra::Picture(tovra::PictureKind::png, image), request,
                                                where, &stop, [&](const QString& line) { lines << line; });
    canceller.join();
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString("%1 ms").arg(clock.elapsed())));
    QVERIFY(!result.solved);
    QCOMPARE(result.cancelled, cancel);
    QVERIFY(result.message.contains(cancel ? "cancelled" : "within 1 s"));
    QVERIFY(lines.contains("searching"));
    QFile child(folder.filePath("child"));
    QVERIFY(child.open(QIODevice::ReadOnly));
    const qint64 pid = child.readAll().trimmed().toLongLong();
    QTRY_VERIFY_WITH_TIMEOUT(!process_alive(pid), 3000);
  }
};

QTEST_GUILESS_MAIN(TestPlateSolver)
#include "test_plate_solver.moc"
