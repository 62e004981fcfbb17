#pragma once
// The Stretch window: the histogram of the shown picture's data with the stretch's markers on it
// and a value axis, the black, midtone and white values in fields that take typed values, the
// curve, how colour is stretched, the presets (Auto, the zscale fit; min-max; 99.5 %), and the
// "Same stretch for all images" and "Relative to each image's sky" checks.  It only reports what
// the user does (live, while a marker moves); the main window decides which pictures the stretch
// applies to and redraws them.

#include <QWidget>
#include <limits>

#include "imaging/histogram.h"
#include "imaging/stretch.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tovra {

class HistogramView;

class StretchWindow : public QWidget {
  Q_OBJECT

 public:
  explicit StretchWindow(QWidget* parent = nullptr);
  // Lets go of the fields first: a field losing the focus as the window goes would otherwise
  // report a typed value to a window no longer there.
  ~StretchWindow() override;

  // Shows `histogram` with the markers at `current`; Auto restores `automatic`.  Emits nothing.
  void set_picture(const Histogram& histogram, const Stretch& automatic, const Stretch& current);
  // What else the window offers for the picture shown: the points of the min-max and 99.5 %
  // presets, its sky (physical values) and whether it is in colour.  Emits nothing.
  void set_details(const PresetPoints& min_max, const PresetPoints& clipped, const StretchSky& sky,
                   bool colour);
  // For a picture that cannot be stretched (an icon or a metafile): no histogram, no markers,
  // Auto disabled.  Emits nothing.
  void set_no_data();
  // For a picture whose physical values (BSCALE and BZERO applied) lie beyond the range of a
  // double: it shows through its automatic stretch of the stored values, and there are no
  // physical values to place markers at.  Emits nothing.
  void set_beyond_range();
  // Set the checks without emitting linked_changed or relative_changed (the View menu's item
  // mirrors the first; the second is offered while the set shares one stretch).
  void set_linked(bool linked);
  bool linked() const;
  void set_relative(bool relative);
  bool relative() const;
  const Stretch& stretch() const;

  HistogramView* histogram_view() const { return view_; }
  QPushButton* auto_button() const { return auto_button_; }
  QPushButton* min_max_button() const { return min_max_button_; }
  QPushButton* clipped_button() const { return clipped_button_; }
  QCheckBox* linked_box() const { return linked_box_; }
  QCheckBox* relative_box() const { return relative_box_; }
  QLineEdit* black_field() const { return fields_[0]; }
  QLineEdit* midtone_field() const { return fields_[1]; }
  QLineEdit* white_field() const { return fields_[2]; }
  QComboBox* curve_box() const { return curve_box_; }
  QComboBox* colour_box() const { return colour_box_; }

 Q_SIGNALS:
  // The stretch the user set: for every step of a marker's drag, a typed value, a curve, a
  // colour choice, Auto and the presets.
  void stretch_changed(const tovra::Stretch& stretch);
  // The user ticked or cleared "Same stretch for all images".
  void linked_changed(bool linked);
  // The user ticked or cleared "Relative to each image's sky".
  void relative_changed(bool relative);

 private:
  void show_values();
  void choose(const Stretch& stretch);
  void restore_automatic();
  void apply_preset(const PresetPoints& points);
  void value_typed(int field);
  void curve_chosen(int index);
  void colour_chosen(int index);
  void enable_controls(bool on);

  HistogramView* view_;
  QLabel* values_;
  QLineEdit* fields_[3];
  QComboBox* curve_box_;
  QComboBox* colour_box_;
  QPushButton* auto_button_;
  QPushButton* min_max_button_;
  QPushButton* clipped_button_;
  QCheckBox* linked_box_;
  QCheckBox* relative_box_;
  Stretch automatic_;
  PresetPoints min_max_, clipped_;
  bool have_presets_ = false;
  StretchSky sky_{std::numeric_limits<double>::quiet_NaN(), 0};
};

}  // namespace tovra
