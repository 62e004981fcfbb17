// World coordinates read from header cards: the sky of every pixel agrees with an independent
// projection for each form of the linear part, SIP terms move the sky as they say, and broken
// keywords give no sky coordinates at all.

#include <QtTest>
#include <cmath>

#include "imaging/sky/sky_wcs.h"
#include "sky_field.h"

using tovra::SkyPosition;
using tovra::SkyWcs;

namespace {

QString card(const char* key, double value) {
  return QString("%1= %2").arg(key, -8).arg(value, 20, 'E', 12);
}

// The cards of `wcs` with its linear part written as CDELT and PC, or as CDELT and CROTA2 (the
// turn of a north-up, east-left picture), instead of CD.
QStringList linear_form(const TanWcs& wcs, const QString& form) {
  QStringList cards = wcs.cards().mid(0, 9);
  // CD = diag(CDELT) PC: each row of CD is its axis's CDELT times that row of PC.
  const double s1 = -std::hypot(wcs.cd[0][0], wcs.cd[0][1]), s2 = std::hypot(wcs.cd[1][0], wcs.cd[1][1]);
  cards << card("CDELT1", s1) << card("CDELT2", s2);
  if (form == "PC")
    cards << card("PC1_1", wcs.cd[0][0] / s1) << card("PC1_2", wcs.cd[0][1] / s1)
          << card("PC2_1", wcs.cd[1][0] / s2) << card("PC2_2", wcs.cd[1][1] / s2);
  else
    cards << card("CROTA2", std::atan2(wcs.cd[1][0] / s1, wcs.cd[1][1] / s2) * 180 / M_PI);
  return cards;
}

}  // namespace

class SkyWcsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void stars_fall_where_the_projection_puts_them_data();
  void stars_fall_where_the_projection_puts_them();
  void sip_terms_move_the_sky();
  void broken_keywords_give_no_sky_coordinates_data();
  void broken_keywords_give_no_sky_coordinates();
  void sky_position_text_data();
  void sky_position_text();
};

void SkyWcsTest::stars_fall_where_the_projection_puts_them_data() {
  QTest::addColumn<double>("turn");
  QTest::addColumn<QString>("form");
  QTest::newRow("north up, CD") << 0.0 << "CD";
  QTest::newRow("turned 33 degrees, CD") << 33.0 << "CD";
  QTest::newRow("turned 200 degrees, CDELT and PC") << 200.0 << "PC";
  QTest::newRow("turned -12 degrees, CDELT and CROTA2") << -12.0 << "CROTA2";
}

// Each Tycho-2 star of the field: the sky of its pixel is the star to a thousandth of an arc
// second, and the pixel of the star is its pixel.
void SkyWcsTest::stars_fall_where_the_projection_puts_them() {
  QFETCH(double, turn);
  QFETCH(QString, form);
  const TanWcs truth = tan_wcs({150.0, 12.0}, {2072.5, 1411.5}, 2.0, turn);
  const QStringList cards = form == "CD" ? truth.cards() : linear_form(truth, form);
  QString problem;
  const std::optional<SkyWcs> wcs = SkyWcs::from_cards(cards, &problem);
  QVERIFY2(wcs, qPrintable(problem));
  for (const CatalogStar& star : tycho_stars()) {
    const QPointF pixel = truth.fits_pixel(star.sky);
    const std::optional<SkyPosition> sky = wcs->sky_at(pixel);
    QVERIFY(sky);
    QVERIFY2(tovra::separation_arcsec(*sky, star.sky) < 1e-3,
             qPrintable(QString("%1\" off").arg(tovra::separation_arcsec(*sky, star.sky))));
    const std::optional<QPointF> back = wcs->pixel_at(star.sky);
    QVERIFY(back && QLineF(*back, pixel).length() < 1e-6);
  }
}

// A SIP term A_2_0 moves pixel u (from CRPIX) to u + A_2_0 u² before the projection.
void SkyWcsTest::sip_terms_move_the_sky() {
  const TanWcs truth = tan_wcs({150.0, 12.0}, {1000, 700}, 2.0, 10);
  QStringList cards = truth.cards();
  cards[0] = "CTYPE1  = 'RA---TAN-SIP'";
  cards[1] = "CTYPE2  = 'DEC--TAN-SIP'";
  const double a20 = 2e-5;
  cards << "A_ORDER =                    2"
        << "B_ORDER =                    2" << card("A_2_0", a20);
  const std::optional<SkyWcs> wcs = SkyWcs::from_cards(cards);
  QVERIFY(wcs);
  for (const QPointF& pixel : {QPointF(1000, 700), QPointF(1800, 900), QPointF(100, 50)}) {
    const double u = pixel.x() - truth.crpix.x();
    const SkyPosition expected = truth.sky(pixel + QPointF(a20 * u * u, 0));
    QVERIFY(tovra::separation_arcsec(*wcs->sky_at(pixel), expected) < 1e-3);
  }
  // The distortion is not small: without it the far corner lies 25 pixels away.
  QVERIFY(tovra::separation_arcsec(*wcs->sky_at({1800, 900}), truth.sky({1800, 900})) > 20);
}

void SkyWcsTest::broken_keywords_give_no_sky_coordinates_data() {
  QTest::addColumn<QStringList>("cards");
  const QStringList good = tan_wcs({150.0, 12.0}, {500, 500}, 2.0, 0).cards();
  const auto replaced = [&](int index, const QString& with) {
    QStringList cards = good;
    cards[index] = with;
    return cards;
  };
  // good[9..12] are CD1_1, CD1_2, CD2_1, CD2_2.
  QStringList singular = good;
  singular[9] = card("CD1_1", 1e-3);
  singular[10] = card("CD1_2", 2e-3);
  singular[11] = card("CD2_1", 1e-3);
  singular[12] = card("CD2_2", 2e-3);
  QTest::newRow("singular CD matrix") << singular;
  QStringList zeros = good;
  for (int i = 9; i < 13; ++i) zeros[i] = zeros[i].left(10) + "0.0";
  QTest::newRow("CD matrix of zeros") << zeros;
  QStringList unknown = good;
  unknown[0] = "CTYPE1  = 'RA---QQQ'";
  unknown[1] = "CTYPE2  = 'DEC--QQQ'";
  QTest::newRow("unknown projection") << unknown;
  QTest::newRow("projections that differ") << replaced(1, "CTYPE2  = 'DEC--SIN'");
  QTest::newRow("galactic axes")
      << replaced(1, "CTYPE2  = 'GLAT-TAN'").replaceInStrings("RA---TAN", "GLON-TAN");
  QTest::newRow("no world coordinates")
      << QStringList{"OBJECT  = 'M 31    '", "EXPTIME =                 30.0"};
  QTest::newRow("linear axes only") << QStringList{"CTYPE1  = 'X       '", "CTYPE2  = 'Y       '"};
}

void SkyWcsTest::broken_keywords_give_no_sky_coordinates() {
  QFETCH(QStringList, cards);
  QString problem;
  QVERIFY(!SkyWcs::from_cards(cards, &problem));
  QVERIFY(!problem.isEmpty());
  QVERIFY(!SkyWcs::shared_from_cards(cards));
}

void SkyWcsTest::sky_position_text_data() {
  QTest::addColumn<double>("ra");
  QTest::addColumn<double>("dec");
  QTest::addColumn<QString>("text");
  QTest::newRow("plain") << 150.0 << 12.0 << "10h 00m 00.00s  +12\u00b0 00' 00.0\"";
  QTest::newRow("seconds carry into the hour")
      << 14.99999999 << -0.5 << "01h 00m 00.00s  -00\u00b0 30' 00.0\"";
  QTest::newRow("arc seconds carry into the degree")
      << 0.0 << 44.999999 << "00h 00m 00.00s  +45\u00b0 00' 00.0\"";
  QTest::newRow("just before 24h wraps to 0h")
      << 359.9999999 << -89.5 << "00h 00m 00.00s  -89\u00b0 30' 00.0\"";
}

void SkyWcsTest::sky_position_text() {
  QFETCH(double, ra);
  QFETCH(double, dec);
  QFETCH(QString, text);
  QCOMPARE(tovra::format_sky_position({ra, dec}), text);
}

QTEST_GUILESS_MAIN(SkyWcsTest)
#include "test_sky_wcs.moc"
