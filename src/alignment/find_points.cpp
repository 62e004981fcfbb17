// "Find the other points": during a capture run, once the first image has its point, the program
// finds the same star in every image still waiting and stores each point as a click would.  The
// images it cannot match stay in the run, which goes on for them.

#include <QAction>
#include <QEventLoop>
#include <QFrame>
#include <QFutureWatcher>
#include <QProgressDialog>

#include "alignment/point_finding.h"
#include "main/tovra_form.h"
#include "objects/object_marks.h"
#include "pictures/pictures.h"
#include "widgets/dialogs.h"
#include "widgets/image_canvas.h"

namespace {

constexpr const char* command_name = "Find the other points";
// A search shorter than this shows no progress window.
constexpr int progress_delay_ms = 400;

// Keeps the window responsive until the searches are over; a long search shows its progress in a
// window-modal dialog whose Stop button leaves the images not yet searched to the user.
void wait_with_progress(QWidget* window, QFuture<void> future, int count) {
  QProgressDialog progress(QString("Looking for the reference star in %1 images...").arg(count), "Stop", 0,
                           count, window);
  progress.setWindowTitle("Finding the other points");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(progress_delay_ms);
  progress.setAutoReset(false);
  QFutureWatcher<void> watcher;
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcher<void>::progressValueChanged, &progress,
                   &QProgressDialog::setValue);
  QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
  QObject::connect(&progress, &QProgressDialog::canceled, &watcher, &QFutureWatcher<void>::cancel);
  watcher.setFuture(future);
  if (!future.isFinished()) loop.exec();
  // A stopped search finishes the pictures it had begun before its results are read.
  future.waitForFinished();
}

QPoint point_in_picture(const t_picture* record) {
  return {record->x - record->offset_left, record->y - record->offset_top};
}

// The images of the list still without a point, in list order, each with a search of its picture.
void collect_waiting(const Ttovra_form& form, std::vector<t_picture*>& waiting,
                     std::vector<StarSearch>& searches) {
  for (int i = 0; i < form.set.image_count; ++i) {
    t_picture* record = form.record_at(i);
    if (record && !record->aligned && record->picture) {
      waiting.push_back(record);
      StarSearch search;
      search.picture = *record->picture;
      searches.push_back(std::move(search));
    }
  }
}

// Stores each point found as a click on it would, appending its record to the aligned chain in
// list order; returns the names of the images left to the user.  While the search ran the window
// went on, so a record that left the set or received its point by a click is passed over, and one
// whose picture was cut meanwhile is left to the user.
QStringList store_found(Ttovra_form& form, const std::vector<t_picture*>& waiting,
                        const std::vector<StarSearch>& searches) {
  QStringList left;
  for (size_t i = 0; i < waiting.size(); ++i) {
    t_picture* record = waiting[i];
    if (!form.in_set(record) || record->aligned) continue;
    const tovra::Picture& picture = *record->picture;
    if (!searches[i].found || picture.key() != searches[i].picture.key()) {
      const QString& why = searches[i].failure;
      left << (why.isEmpty() ? record->name : QString("%1 (%2)").arg(record->name, why));
      continue;
    }
    // As a click on the found pixel stores it with the picture fitted to the canvas.
    const tovra::CanvasView fitted =
        tovra::make_view(picture.size(), form.Image_canvas->size(), tovra::Zoom{}, {});
    const StoredPoint point = stored_point(*searches[i].found, fitted);
    keep_mark_on_picture(*record);
    record->x = point.x;
    record->y = point.y;
    record->offset_top = point.offset_top;
    record->offset_left = point.offset_left;
    record->point_in_cut.reset();  // the point now describes the picture as it is, as after a click
    record->resampled_from.reset();
    record->registration = searches[i].registration;
    form.set.append_aligned(record);
  }
  return left;
}

}  // namespace

bool Ttovra_form::can_find_points() const {
  return capture.chain_state == 4 && capture.awaiting_point && set.first_aligned && !capture.finding;
}

void Ttovra_form::update_find_points_enabled() {
  find_points_item->setEnabled(can_find_points());
}

int Ttovra_form::next_to_offer(int from) const {
  if (!capture.points_found) return from;
  while (from >= 0 && from < set.image_count && record_at(from)->aligned) ++from;
  return from;
}

void Ttovra_form::find_points_itemClick() {
  if (refuse_while_loading()) return;
  if (!can_find_points() || !set.first_aligned->picture) return;
  const t_picture* reference = set.first_aligned;
  std::vector<t_picture*> waiting;
  std::vector<StarSearch> searches;
  collect_waiting(*this, waiting, searches);
  if (waiting.empty()) return;

  capture.finding = true;
  update_find_points_enabled();
  struct Finished {
    Ttovra_form* form;
    ~Finished() {
      form->capture.finding = false;
      form->update_find_points_enabled();
    }
  } finished{this};
  wait_with_progress(this, start_star_searches(*reference->picture, point_in_picture(reference), searches),
                     int(waiting.size()));
  // A run cancelled (or started afresh) while the search ran takes none of its points.
  if (capture.chain_state != 4 || set.first_aligned != reference) return;
  const QStringList left = store_found(*this, waiting, searches);

  // The run goes on as after a click: with the first image still without a point, or it is complete.
  capture.points_found = true;
  Image_canvas->setCursor(Qt::ArrowCursor);
  capture.awaiting_point = false;
  const int next = next_to_offer(0);
  if (next < set.image_count) {
    set.current_index = next;
    chain_alignment();
  } else {
    end_capture_run();
  }
  tovra::dialogs().message(this, found_points_message(int(waiting.size()), left), command_name,
                           tovra::MessageIcon::information);
}
