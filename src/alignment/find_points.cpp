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
  if (!can_find_points() || !set.first_aligned->picture) return;
  const t_picture* reference = set.first_aligned;
  std::vector<t_picture*> waiting;
  std::vector<StarSearch> searches;
  for (int i = 0; i < set.image_count; ++i) {
    t_picture* record = record_at(i);
    if (record && !record->aligned && record->picture) {
      waiting.push_back(record);
      searches.push_back({*record->picture, std::nullopt});
    }
  }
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
  // While the search ran the window went on: the run may have been cancelled, and records may have
  // left the set, received a point by a click or been cut.
  if (capture.chain_state != 4 || set.first_aligned != reference) return;
  QStringList left;
  for (size_t i = 0; i < waiting.size(); ++i) {
    t_picture* record = waiting[i];
    if (!in_set(record) || record->aligned) continue;
    const bool same_picture = record->picture->raster().cacheKey() == searches[i].picture.raster().cacheKey();
    if (!searches[i].found || !same_picture) {
      left << record->name;
      continue;
    }
    const StoredPoint point =
        point_as_clicked(*searches[i].found, image_panel->size(), record->picture->raster().size());
    record->x = point.x;
    record->y = point.y;
    record->offset_top = point.offset_top;
    record->offset_left = point.offset_left;
    set.append_aligned(record);
  }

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
