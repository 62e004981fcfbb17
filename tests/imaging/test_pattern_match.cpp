// Registration by star patterns: star lists of a random field against lists of the same field
// seen through a known similarity transform, with the faults of real star lists (noise on the
// centres, stars missing, brightness orders that differ, hot pixels, a moving object); and two
// rendered frames whose stars are found by star detection.

#include <QElapsedTimer>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "imaging/picture.h"
#include "imaging/registration/pattern_match.h"
#include "imaging/star_detection.h"
#include "star_field.h"

using tovra::PatternMatch;
using tovra::Similarity;
using tovra::Star;
using Outcome = tovra::PatternMatch::Outcome;

namespace {

// The frames of the star lists, and the sky around them from which a turned or shifted frame takes
// its stars: about 300 stars to a frame.
const QRectF frame(0, 0, 6000, 4000);
const QRectF sky_area(-4000, -4000, 14000, 12000);
constexpr int sky_stars = 2100;
const QPointF frame_centre = frame.center();

struct SkyStar {
  QPointF at;
  double flux;
};

std::vector<SkyStar> random_sky(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<SkyStar> sky;
  for (int i = 0; i < sky_stars; ++i) {
    const QPointF at(sky_area.left() + unit(random) * sky_area.width(),
                     sky_area.top() + unit(random) * sky_area.height());
    // Many faint stars and few bright ones.
    sky.push_back({at, 100 / std::pow(1 - unit(random), 1.2)});
  }
  return sky;
}

void brightest_first(std::vector<Star>& stars) {
  std::stable_sort(stars.begin(), stars.end(), [](const Star& a, const Star& b) { return a.flux > b.flux; });
}

// How the other list differs from the reference list besides the transform.
struct Variation {
  Similarity truth;
  double missing_share = 0;        // stars of the reference left out of the other list
  double brightness_spread = 0.1;  // the spread of the other list's fluxes (natural log)
  int hot_pixels = 0;              // bright points at random places in the other list
  QPointF mover;                   // how far the brightest star of the reference moved
  int kept = 0;                    // only this many of the brightest of each list (0: all)
  unsigned other_sky = 0;          // another field's seed, or 0 for the reference's field
  // When set, half of the reference's stars are seen through this transform instead of `truth`.
  std::optional<Similarity> half_through;
};

constexpr unsigned sky_seed = 7;
constexpr double centre_noise = 0.05;

// The two star lists, and the reference stars that are in both (where they lie in the sky, without
// noise) with their true places in the other list.
struct Lists {
  std::vector<Star> reference, other;
  std::vector<QPointF> common;
};

Lists make_lists(const Variation& v, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::normal_distribution<double> noise(0, centre_noise), spread(0, v.brightness_spread);
  const auto noisy = [&](QPointF p) { return p + QPointF(noise(random), noise(random)); };
  const std::vector<SkyStar> sky = random_sky(sky_seed);
  const std::vector<SkyStar> other_sky = v.other_sky ? random_sky(v.other_sky) : sky;
  // The mover is the brightest star of the reference frame.
  int mover = -1;
  for (int i = 0; i < int(sky.size()); ++i)
    if (frame.contains(sky[i].at) && (mover < 0 || sky[i].flux > sky[mover].flux)) mover = i;
  Lists lists;
  for (int i = 0; i < int(sky.size()); ++i) {
    const bool in_reference = frame.contains(sky[i].at);
    if (in_reference) lists.reference.push_back({noisy(sky[i].at), sky[i].flux});
    const QPointF sky_place = other_sky[i].at + (i == mover ? v.mover : QPointF());
    const Similarity& through = v.half_through && i % 2 ? *v.half_through : v.truth;
    const QPointF place = through.map(sky_place);
    if (!frame.contains(place) || unit(random) < v.missing_share) continue;
    lists.other.push_back({noisy(place), other_sky[i].flux * std::exp(spread(random))});
    if (in_reference && (i != mover || v.mover.isNull()) && !v.other_sky && !v.half_through)
      lists.common.push_back(sky[i].at);
  }
  for (int i = 0; i < v.hot_pixels; ++i)
    lists.other.push_back({QPointF(unit(random) * frame.width(), unit(random) * frame.height()), 1e6});
  brightest_first(lists.reference);
  brightest_first(lists.other);
  if (v.kept) {
    lists.reference.resize(std::min<size_t>(v.kept, lists.reference.size()));
    lists.other.resize(std::min<size_t>(v.kept, lists.other.size()));
  }
  return lists;
}

// The greatest distance between where the found and the true transform put the given points.
double worst_error(const Similarity& found, const Similarity& truth, const std::vector<QPointF>& points) {
  double worst = 0;
  for (QPointF p : points) worst = std::max(worst, QLineF(found.map(p), truth.map(p)).length());
  return worst;
}

Variation through(const Similarity& truth) {
  Variation v;
  v.truth = truth;
  return v;
}

Similarity turned(double degrees, QPointF drift = {31.7, -12.4}, double scale = 1) {
  return Similarity::about(frame_centre, frame_centre + drift, degrees, scale);
}

}  // namespace

Q_DECLARE_METATYPE(Variation)
Q_DECLARE_METATYPE(Outcome)

class PatternMatchTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void star_lists_data();
  void star_lists();
  void rendered_frames();
  void time_per_match();
};

void PatternMatchTest::star_lists_data() {
  QTest::addColumn<Variation>("variation");
  QTest::addColumn<Outcome>("outcome");
  QTest::addColumn<double>("tolerance");  // how far from the truth any common star may be placed
  const auto row = [](const char* name, Variation v, Outcome outcome = Outcome::matched,
                      double tolerance = 0.05) { QTest::newRow(name) << v << outcome << tolerance; };
  row("small drift", through(Similarity::shift({7.3, -3.6})));
  row("drift of half the frame", through(Similarity::shift({-3000.4, 1900.7})));
  row("drift leaving a sixth of the frame in common", through(Similarity::shift({4500.4, -1500.7})));
  row("turned 0.15 degrees", through(turned(0.15)));
  row("turned 1 degree", through(turned(1)));
  row("turned 3 degrees", through(turned(-3)));
  row("turned 90 degrees", through(turned(90)));
  row("turned 179.5 degrees", through(turned(179.5)));
  row("meridian flip: turned 180 degrees", through(turned(180, {-4.2, 8.9})));
  row("turned 250 degrees", through(turned(250)));
  row("scale 1.01", through(turned(2, {100.2, 50.6}, 1.01)));
  row("scale 0.98", through(turned(-30, {-60.9, 20.3}, 0.98)));
  row("scale 0.95, at the edge of the tolerance", through(turned(10, {5.2, 5.9}, 0.95)));
  Variation missing = through(turned(0.5));
  missing.missing_share = 0.1;
  missing.brightness_spread = 0.5;
  row("a tenth of the stars missing, brightness order shuffled", missing);
  Variation hot = through(turned(1.5));
  hot.hot_pixels = 20;
  row("hot pixels brighter than any star", hot);
  Variation mover = through(turned(-0.7));
  mover.mover = {24.6, -13.2};
  row("the brightest star moved", mover);
  Variation all = through(turned(180.3, {210.5, -95.2}, 1.005));
  all.missing_share = 0.15;
  all.brightness_spread = 0.5;
  all.hot_pixels = 20;
  all.mover = {1.1, -0.6};  // near enough to be paired, and set aside by the fit
  row("all of it together", all);
  // Fewer pairs place the far stars less precisely.
  Variation few = through(turned(1.2));
  few.kept = 12;
  few.brightness_spread = 0;
  row("only the twelve brightest stars", few, Outcome::matched, 0.3);
  Variation five = through(Similarity::shift({5.5, -3.2}));
  five.kept = 5;
  five.brightness_spread = 0;
  row("only the five brightest stars", five, Outcome::matched, 0.3);
  row("scale 1.08, beyond the tolerance", through(turned(10, {5.2, 5.9}, 1.08)), Outcome::no_match);
  Variation other_field = through(turned(1));
  other_field.other_sky = 99;
  row("another field", other_field, Outcome::no_match);
  Variation twice = through(Similarity::shift({20.5, 10.2}));
  twice.half_through = turned(45);
  row("half the stars fit one transform, half another", twice, Outcome::no_match);
  Variation four = through(Similarity::shift({5, 5}));
  four.kept = 4;
  row("four stars", four, Outcome::too_few_stars);
}

void PatternMatchTest::star_lists() {
  QFETCH(Variation, variation);
  QFETCH(Outcome, outcome);
  QFETCH(double, tolerance);
  const Lists lists = make_lists(variation);
  const PatternMatch match = tovra::match_star_patterns(lists.reference, lists.other);
  QCOMPARE(match.outcome, outcome);
  if (outcome != Outcome::matched) return;
  const double error = worst_error(match.transform, variation.truth, lists.common);
  qDebug("%d pairs of %zu, rms %.3f, error %.4f", match.pairs, lists.common.size(), match.rms, error);
  QVERIFY2(error <= tolerance, qPrintable(QString("a star placed %1 px from the truth").arg(error)));
  // Every star in both lists is paired, and nothing else: not a hot pixel, not the mover.
  if (!variation.kept) {
    QVERIFY2(match.pairs >= 0.97 * lists.common.size() && match.pairs <= int(lists.common.size()),
             qPrintable(QString("%1 pairs of %2 stars in common").arg(match.pairs).arg(lists.common.size())));
    QVERIFY2(match.rms < 3 * centre_noise, qPrintable(QString("rms %1").arg(match.rms)));
  }
}

void PatternMatchTest::rendered_frames() {
  // The same stars rendered in two frames, the second turned by 1.5 degrees about a point off its
  // centre and shifted; the sky is wider than the frames so that both are full of stars.
  const QRect area(0, 0, 2000, 1500);
  const Similarity truth = Similarity::about({900, 800}, {950.3, 770.8}, 1.5, 1);
  const std::vector<FieldStar> sky = random_stars(QRectF(-500, -500, 3000, 2500), 900, 21);
  SkyFrame reference, other;
  reference.area = other.area = area;
  other.seed = 2;
  reference.stars = sky;
  for (const FieldStar& s : sky) other.stars.push_back({truth.map(s.centre), s.peak, s.sigma});
  const auto stars_of = [&](const SkyFrame& frame) {
    const tovra::Picture picture(tovra::PictureKind::fits, render_frame(frame));
    return tovra::detect_stars(picture, 200, tovra::detection_bin(picture.size()));
  };
  const PatternMatch match = tovra::match_star_patterns(stars_of(reference), stars_of(other));
  QCOMPARE(match.outcome, Outcome::matched);
  const std::vector<QPointF> corners{area.topLeft(), QPointF(area.width(), 0), QPointF(0, area.height()),
                                     QPointF(area.width(), area.height())};
  const double error = worst_error(match.transform, truth, corners);
  qDebug("rendered frames: %d pairs, rms %.3f px, corners within %.3f px", match.pairs, match.rms, error);
  QVERIFY2(error <= 0.1, qPrintable(QString("a corner placed %1 px from the truth").arg(error)));
}

void PatternMatchTest::time_per_match() {
  Variation v = through(turned(179.2, {150.4, -80.3}, 1.01));
  v.missing_share = 0.1;
  v.hot_pixels = 10;
  const Lists lists = make_lists(v);
  constexpr int runs = 20;
  QElapsedTimer timer;
  timer.start();
  PatternMatch match;
  for (int i = 0; i < runs; ++i) match = tovra::match_star_patterns(lists.reference, lists.other);
  const double ms = timer.nsecsElapsed() / 1e6 / runs;
  QCOMPARE(match.outcome, Outcome::matched);
  qDebug("%zu against %zu stars: %.2f ms per match", lists.reference.size(), lists.other.size(), ms);
}

QTEST_GUILESS_MAIN(PatternMatchTest)
#include "test_pattern_match.moc"
