// The set's stretch and the difference view: how the canvas shows an image's picture.

#include <QAction>
#include <QCheckBox>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "imaging/difference.h"
#include "imaging/histogram.h"
#include "imaging/picture.h"
#include "imaging/stretch/sky_stretch.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "playback/playback_rules.h"
#include "widgets/application.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"
#include "widgets/stretch_window.h"

using tovra::Picture;
using tovra::Stretch;

void Ttovra_form::connect_display_handlers() {
  connect(stretch_item, &QAction::triggered, this, [this] { tovra::guarded([&] { stretch_itemClick(); }); });
  connect(same_stretch_item, &QAction::triggered, this,
          [this](bool on) { tovra::guarded([&] { set_same_stretch(on); }); });
  connect(difference_item, &QAction::triggered, this,
          [this] { tovra::guarded([&] { difference_itemClick(); }); });
  update_view_items();
}

const t_picture* Ttovra_form::reference_record() const {
  if (set.first_aligned && in_set(set.first_aligned)) return set.first_aligned;
  return image_list_box->count() > 0 ? record_at(0) : nullptr;
}

namespace {

// The stretch chosen for `own`, in physical values, and the serial that names it: the set's while
// it has one (relative to the picture's own sky, or absolute), else one set by hand for the
// picture; none when the picture shows through its automatic stretch.
std::optional<DisplayState::ChosenStretch> chosen_stretch(const DisplayState& display, const Picture& own) {
  if (display.same_stretch && display.set_stretch) {
    const DisplayState::SetStretch& set = *display.set_stretch;
    if (!display.relative_to_sky) return DisplayState::ChosenStretch{set.absolute, set.serial};
    const tovra::StretchSky sky = tovra::physical_sky(*own.stretch_data(), own.stretch_measures().sky);
    return DisplayState::ChosenStretch{tovra::on_sky(set.relative, sky), set.serial};
  }
  const auto found = display.own_stretches.find(own.key());
  if (found == display.own_stretches.end()) return std::nullopt;
  return found->second;
}

// Whether the points of a physical stretch are numbers: BSCALE and BZERO may carry a picture's
// values beyond the range of a double, and such a stretch can be neither shown nor shared.
bool finite_stretch(const Stretch& s) {
  return std::isfinite(s.black_point()) && std::isfinite(s.midtone_point()) && std::isfinite(s.white_point());
}

// The sky of `record`'s picture in physical values.
tovra::StretchSky sky_of(const Picture& own) {
  return tovra::physical_sky(*own.stretch_data(), own.stretch_measures().sky);
}

}  // namespace

// The stretch `record` shows through, in physical values: the set's, one set by hand, or its
// automatic one.
std::optional<Stretch> Ttovra_form::current_stretch(const t_picture* record) const {
  if (!record || !record->picture || !record->picture->stretch_data()) return std::nullopt;
  const Picture& own = *record->picture;
  if (const auto chosen = chosen_stretch(display, own)) return chosen->stretch;
  return tovra::physical_stretch(*own.stretch_data(), own.stretch());
}

Picture Ttovra_form::shown_picture(const t_picture* record) const {
  const Picture& own = *record->picture;
  if (display.difference) {
    const t_picture* reference = reference_record();
    if (reference && reference->picture && tovra::can_difference(own, *reference->picture)) {
      Picture made = difference_for(own, *reference->picture);
      make_difference_ahead(record);
      return made;
    }
  }
  if (!own.stretch_data()) return own;
  const auto chosen = chosen_stretch(display, own);
  if (!chosen || !finite_stretch(chosen->stretch)) return own;
  return own.shown_through(tovra::stored_stretch(*own.stretch_data(), chosen->stretch), chosen->serial);
}

// The difference of `own` against `reference`: one made before, the one made ahead (waiting for it
// while it is being made), or one made now.
Picture Ttovra_form::difference_for(const Picture& own, const Picture& reference) const {
  const qint64 key = tovra::difference_key(own, reference);
  for (const Picture& made : display.differences)
    if (made.key() == key) return made;
  Picture made;
  if (display.ahead && display.ahead->key == key) {
    made = display.ahead->made.result();
    display.ahead.reset();
  }
  if (made.is_empty()) made = tovra::difference_picture(own, reference);
  display.differences.push_back(made);
  // Camera frames make differences of a hundred megabytes: those made last are kept, within
  // half a gigabyte.
  qint64 kept = 0;
  for (const Picture& m : display.differences) kept += m.held_bytes();
  while (kept > (qint64(512) << 20) && display.differences.size() > 1) {
    kept -= display.differences.front().held_bytes();
    display.differences.pop_front();
  }
  return made;
}

// Starts making, on another thread, the difference of the image that a step in the last direction
// shows after `shown`, unless it is made or under way.  A difference begun for another image runs
// to its end unused; one not yet begun is called off.
void Ttovra_form::make_difference_ahead(const t_picture* shown) const {
  const int count = image_list_box->count();
  const int place = list_place(shown);
  if (place < 0 || count < 2) return;
  const t_picture* next = record_at(tovra::step_index(place, count, playback.play_backwards));
  const t_picture* reference = reference_record();
  if (!next || !next->picture || !reference || !reference->picture ||
      !tovra::can_difference(*next->picture, *reference->picture))
    return;
  const qint64 key = tovra::difference_key(*next->picture, *reference->picture);
  if (display.ahead && display.ahead->key == key) return;
  for (const Picture& made : display.differences)
    if (made.key() == key) return;
  // The pictures are shared values: the thread reads its own copies, whatever the set does meanwhile.
  // A picture's automatic stretch is filled in on first use and shared by its copies, so it is
  // filled in here, before two threads could.
  for (const t_picture* side : {next, reference})
    if (side->picture->data()) side->picture->stretch();
  // Stepping fast queues no work for images already passed.
  if (display.ahead) display.ahead->made.cancel();
  display.ahead =
      DisplayState::Ahead{key, QtConcurrent::run([a = *next->picture, b = *reference->picture]() -> Picture {
                            try {
                              return tovra::difference_picture(a, b);
                            } catch (...) {
                              return Picture();  // made again when shown, where the failure is told
                            }
                          })};
}

void Ttovra_form::paint_overlays(QPainter& painter, const tovra::CanvasView& view,
                                 const t_picture* record) const {
  paint_object_marks(painter, view, record);
  paint_time_overlay(painter, view, record);
}

void Ttovra_form::stretch_itemClick() {
  if (!stretch_window) {
    stretch_window = new tovra::StretchWindow(this);
    stretch_window->setWindowFlag(Qt::Tool);
    stretch_window->setWindowTitle("Stretch");
    connect(stretch_window, &tovra::StretchWindow::stretch_changed, this,
            [this](const Stretch& stretch) { tovra::guarded([&] { stretch_chosen(stretch); }); });
    connect(stretch_window, &tovra::StretchWindow::linked_changed, this,
            [this](bool on) { tovra::guarded([&] { set_same_stretch(on); }); });
    connect(stretch_window, &tovra::StretchWindow::relative_changed, this,
            [this](bool on) { tovra::guarded([&] { set_relative_to_sky(on); }); });
  }
  stretch_window->show();
  stretch_window->raise();
  update_stretch_window();
}

void Ttovra_form::update_stretch_window() {
  if (!stretch_window || !stretch_window->isVisible()) return;
  stretch_window->set_linked(display.same_stretch);
  stretch_window->set_relative(display.relative_to_sky);
  const t_picture* record =
      display.shown_record && in_set(display.shown_record) ? display.shown_record : nullptr;
  const std::optional<Stretch> current = current_stretch(record);
  if (!current) {
    stretch_window->set_no_data();
    return;
  }
  const Picture& own = *record->picture;
  // The histogram and the presets read the samples: a picture let go of is decoded for them.
  const std::shared_ptr<const tovra::PictureData> samples = own.stretch_samples();
  const tovra::PictureData& data = *samples;
  const tovra::StretchMeasures& measures = own.stretch_measures();
  // Auto gives the set the reference image's automatic stretch (relative to the reference's sky,
  // shown on this image's sky, while the set's stretch is relative), and a single picture its own.
  const t_picture* reference = reference_record();
  const bool from_reference =
      display.same_stretch && reference && reference->picture && reference->picture->stretch_data();
  const Picture& source = from_reference ? *reference->picture : own;
  // A picture whose physical values are no numbers keeps to its automatic stretch; a set's Auto
  // comes from the picture itself when the reference is such a picture.
  const Stretch own_automatic = tovra::physical_stretch(data, measures.automatic);
  Stretch automatic = tovra::physical_stretch(*source.stretch_data(), source.stretch_measures().automatic);
  if (from_reference && display.relative_to_sky)
    automatic = tovra::on_sky(tovra::relative_to_sky(automatic, sky_of(source)), sky_of(own));
  if (!finite_stretch(automatic)) automatic = own_automatic;
  if (!finite_stretch(own_automatic) || !finite_stretch(*current)) {
    stretch_window->set_beyond_range();
    return;
  }
  stretch_window->set_picture(tovra::data_histogram(data), automatic, *current);
  stretch_window->set_details(tovra::preset_points(data, measures, tovra::StretchPreset::min_max),
                              tovra::preset_points(data, measures, tovra::StretchPreset::percent_99_5),
                              sky_of(own), data.channels >= 3);
}

void Ttovra_form::stretch_chosen(const Stretch& physical) {
  const t_picture* record =
      display.shown_record && in_set(display.shown_record) ? display.shown_record : nullptr;
  const bool stretchable = record && record->picture && record->picture->stretch_data();
  const qint64 serial = ++display.stretch_serial;
  if (display.same_stretch) {
    // Chosen on the image shown: held relative to its sky as well as in its values.
    const t_picture* on = stretchable ? record : reference_record();
    if (!on || !on->picture || !on->picture->stretch_data()) return;
    display.set_stretch =
        DisplayState::SetStretch{tovra::relative_to_sky(physical, sky_of(*on->picture)), physical, serial};
  } else if (stretchable) {
    display.own_stretches[record->picture->key()] = DisplayState::ChosenStretch{physical, serial};
  } else {
    return;
  }
  show_image();
}

void Ttovra_form::set_same_stretch(bool on) {
  display.same_stretch = on;
  same_stretch_item->setChecked(on);
  if (on) {
    // The set takes the stretch of its reference image, or of the first image that holds data.
    std::optional<Stretch> taken;
    const t_picture* taken_from = nullptr;
    const auto take = [&](const t_picture* record) {
      taken = current_stretch(record);
      if (taken && !finite_stretch(*taken)) taken.reset();
      if (taken) taken_from = record;
    };
    take(reference_record());
    for (int i = 0; !taken && i < image_list_box->count(); ++i) take(record_at(i));
    display.set_stretch.reset();
    if (taken)
      display.set_stretch = DisplayState::SetStretch{
          tovra::relative_to_sky(*taken, sky_of(*taken_from->picture)), *taken, ++display.stretch_serial};
  }
  show_image();
  update_stretch_window();
}

void Ttovra_form::set_relative_to_sky(bool on) {
  if (display.relative_to_sky == on) return;
  display.relative_to_sky = on;
  // Each image now shows through another stretch: copies made through the former are not taken.
  if (display.set_stretch) display.set_stretch->serial = ++display.stretch_serial;
  if (display.same_stretch) show_image();
  update_stretch_window();
}

void Ttovra_form::difference_itemClick() {
  display.difference = difference_item->isChecked();
  if (!display.difference) {
    display.differences.clear();
    display.ahead.reset();
  }
  show_image();
}

// The difference view needs a reference and every image of one size (the cuts of Align images).
void Ttovra_form::update_view_items() {
  const t_picture* reference = reference_record();
  bool possible = reference && reference->picture && image_list_box->count() > 1;
  for (int i = 0; possible && i < image_list_box->count(); ++i) {
    const t_picture* record = record_at(i);
    possible = record->picture && record->picture->size() == reference->picture->size();
  }
  difference_item->setEnabled(possible);
  if (!possible && display.difference) {
    display.difference = false;
    display.differences.clear();
    display.ahead.reset();
    difference_item->setChecked(false);
  }
}
