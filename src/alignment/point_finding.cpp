#include "alignment/point_finding.h"

#include <QtConcurrent/QtConcurrentMap>
#include <exception>
#include <memory>
#include <mutex>

#include "imaging/star_matcher.h"

namespace {

// Finds the star of the reference point in other pictures.  The point found is placed where the
// reference point lies from its own star: a point taken beside the star's centre (a click on a
// picture shown scaled down is a few pixels off) stays beside it by as much, so that every cut
// shows the same sky.  The reference's stars are found by the first search that needs them, so
// that the window's thread does not wait for them.
class SharedMatcher {
 public:
  SharedMatcher(const tovra::Picture& reference, QPoint point) : reference_(reference), point_(point) {}

  std::optional<QPoint> locate(const tovra::Picture& other) {
    std::call_once(once_, [this] {
      matcher_.emplace(reference_);
      // The reference matched against itself: its point as the search would find it.
      if (const auto self = matcher_->locate(reference_, point_)) beside_star_ = point_ - *self;
    });
    const auto found = matcher_->locate(other, point_);
    if (!found) return std::nullopt;
    return *found + beside_star_;
  }

 private:
  tovra::Picture reference_;
  QPoint point_;
  std::once_flag once_;
  std::optional<tovra::StarMatcher> matcher_;
  QPoint beside_star_;
};

// Names listed in the message before the rest are only counted.
constexpr int listed_names = 10;

}  // namespace

QFuture<void> start_star_searches(const tovra::Picture& reference, QPoint point,
                                  std::vector<StarSearch>& searches) {
  auto matcher = std::make_shared<SharedMatcher>(reference, point);
  return QtConcurrent::map(searches, [matcher](StarSearch& search) {
    // A picture that cannot be searched (memory running out) is left to the user, like one
    // that does not match.
    try {
      search.found = matcher->locate(search.picture);
    } catch (const std::exception&) {
      search.found.reset();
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
