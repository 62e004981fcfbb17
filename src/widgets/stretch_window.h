#pragma once
// The Stretch window: the histogram of the shown picture's data with the stretch's markers on it,
// an Auto button that restores the automatic stretch, and the "Same stretch for all images" check.
// It only reports what the user does (live, while a marker moves); the main window decides which
// pictures the stretch applies to and redraws them.

#include <QWidget>

#include "imaging/histogram.h"
#include "imaging/stretch.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tovra {

class HistogramView;

class StretchWindow : public QWidget {
  Q_OBJECT

 public:
  explicit StretchWindow(QWidget* parent = nullptr);

  // Shows `histogram` with the markers at `current`; Auto restores `automatic`.  Emits nothing.
  void set_picture(const Histogram& histogram, const Stretch& automatic, const Stretch& current);
  // For a picture without linear data (8-bit pictures show as they are): no histogram, no markers,
  // Auto disabled.  Emits nothing.
  void set_no_data();
  // For a picture whose physical values (BSCALE and BZERO applied) lie beyond the range of a
  // double: it shows through its automatic stretch of the stored values, and there are no
  // physical values to place markers at.  Emits nothing.
  void set_beyond_range();
  // Sets the check without emitting linked_changed (the View menu's item mirrors it).
  void set_linked(bool linked);
  bool linked() const;
  const Stretch& stretch() const;

  HistogramView* histogram_view() const { return view_; }
  QPushButton* auto_button() const { return auto_button_; }
  QCheckBox* linked_box() const { return linked_box_; }

 Q_SIGNALS:
  // The stretch the user set: for every step of a marker's drag, and for Auto.
  void stretch_changed(const tovra::Stretch& stretch);
  // The user ticked or cleared "Same stretch for all images".
  void linked_changed(bool linked);

 private:
  void show_values();
  void restore_automatic();

  HistogramView* view_;
  QLabel* values_;
  QPushButton* auto_button_;
  QCheckBox* linked_box_;
  Stretch automatic_;
};

}  // namespace tovra
