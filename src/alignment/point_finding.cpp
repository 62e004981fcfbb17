#include "alignment/point_finding.h"

#include <QtConcurrent/QtConcurrentMap>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>

#include "imaging/brightness.h"
#include "imaging/registration/pattern_match.h"
#include "imaging/star_detection.h"

namespace {

// How many of the brightest stars of each picture take part in the registration: enough that the
// least-squares fit over them places the far corners within a small part of a pixel.
constexpr int registered_stars = 200;

// Registers pictures on the reference.  The reference's stars are found by the first search that
// needs them, so that the window's thread does not wait for them.
class SharedRegistrar {
 public:
  SharedRegistrar(const tovra::Picture& reference, QPoint point) : reference_(reference), point_(point) {}

  void search(StarSearch& search) {
    std::call_once(once_, [this] {
      stars_ = tovra::detect_stars(reference_, registered_stars,
                                   tovra::detection_bin(tovra::brightness_size(reference_)));
    });
    const tovra::Picture& other = search.picture;
    const std::vector<tovra::Star> stars =
        tovra::detect_stars(other, registered_stars, tovra::detection_bin(tovra::brightness_size(other)));
    const tovra::PatternMatch match = tovra::match_star_patterns(stars_, stars);
    switch (match.outcome) {
      case tovra::PatternMatch::Outcome::too_few_stars:
        search.failure = "too few stars";
        return;
      case tovra::PatternMatch::Outcome::no_match:
        search.failure = "no match with the reference";
        return;
      case tovra::PatternMatch::Outcome::matched:
        break;
    }
    // The reference's point is the centre of its pixel; the point found is where the registration
    // carries it, however far that is from a star.
    const QPointF at = match.transform.map(QPointF(point_) + QPointF(0.5, 0.5));
    const QPoint pixel(int(std::floor(at.x())), int(std::floor(at.y())));
    if (!QRect(QPoint(0, 0), other.size()).contains(pixel)) {
      search.failure = "the reference star lies outside the image";
      return;
    }
    search.registration = Registration{at, match.transform.degrees(), match.transform.scale()};
    search.found = pixel;
  }

 private:
  tovra::Picture reference_;
  QPoint point_;
  std::once_flag once_;
  std::vector<tovra::Star> stars_;
};

// Names listed in the message before the rest are only counted.
constexpr int listed_names = 10;

}  // namespace

QFuture<void> start_star_searches(const tovra::Picture& reference, QPoint point,
                                  std::vector<StarSearch>& searches) {
  auto registrar = std::make_shared<SharedRegistrar>(reference, point);
  return QtConcurrent::map(searches, [registrar](StarSearch& search) {
    // A picture that cannot be searched (memory running out) is left to the user, like one
    // that does not match.
    try {
      registrar->search(search);
    } catch (const std::exception&) {
      search.found.reset();
      search.registration.reset();
      search.failure = "not enough memory";
    }
  });
}

QString found_points_message(int searched, const QStringList& left) {
  QString text =
      QString("The reference star was found in %1 of %2 images.").arg(searched - left.size()).arg(searched);
  if (left.isEmpty()) return text + " Every image has its point.";
  text += QString("\n\nLeft for you to mark (%1): ").arg(left.size());
  text += QStringList(left.mid(0, listed_names)).join(", ");
  if (left.size() > listed_names) text += QString(" and %1 more").arg(left.size() - listed_names);
  return text + ".";
}
