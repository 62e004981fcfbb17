#include "widgets/stretch_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "widgets/histogram_view.h"

namespace tovra {

namespace {

// A typed number, in the user's locale or with a point; none for anything else.
std::optional<double> typed_number(const QString& text) {
  bool ok = false;
  double v = QLocale().toDouble(text.trimmed(), &ok);
  if (!ok) v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

StretchWindow::StretchWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool),
      view_(new HistogramView(this)),
      values_(new QLabel(this)),
      fields_{new QLineEdit(this), new QLineEdit(this), new QLineEdit(this)},
      curve_box_(new QComboBox(this)),
      colour_box_(new QComboBox(this)),
      auto_button_(new QPushButton("&Auto (zscale)", this)),
      min_max_button_(new QPushButton("&Min-max", this)),
      clipped_button_(new QPushButton("&99.5 %", this)),
      linked_box_(new QCheckBox("&Same stretch for all images", this)),
      relative_box_(new QCheckBox("&Relative to each image's sky", this)) {
  setWindowTitle("Stretch");
  // The values fit on one line; the notes that replace them for some pictures wrap.
  values_->setWordWrap(true);
  curve_box_->addItems({"Linear", "Asinh", "Log"});
  colour_box_->addItems({"Each channel", "Luminance (colour kept)"});
  relative_box_->setChecked(true);
  relative_box_->setToolTip(
      "On: black and white are held in units of each image's sky level and noise, so a rising sky "
      "keeps its grey. Off: the same values for every image, for photometric comparison.");

  auto* fields = new QGridLayout;
  const char* names[] = {"&Black", "Mid&tone", "&White"};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(names[i], this);
    label->setBuddy(fields_[i]);
    fields->addWidget(label, 0, 2 * i);
    fields->addWidget(fields_[i], 0, 2 * i + 1);
    connect(fields_[i], &QLineEdit::editingFinished, this, [this, i] { value_typed(i); });
  }
  auto* curve_label = new QLabel("&Curve", this);
  curve_label->setBuddy(curve_box_);
  auto* colour_label = new QLabel("C&olour", this);
  colour_label->setBuddy(colour_box_);
  fields->addWidget(curve_label, 1, 0);
  fields->addWidget(curve_box_, 1, 1);
  fields->addWidget(colour_label, 1, 2);
  fields->addWidget(colour_box_, 1, 3, 1, 3);
  auto* presets = new QHBoxLayout;
  presets->addWidget(auto_button_);
  presets->addWidget(min_max_button_);
  presets->addWidget(clipped_button_);
  presets->addStretch();
  auto* checks = new QHBoxLayout;
  checks->addWidget(linked_box_);
  checks->addWidget(relative_box_);
  checks->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 1);
  layout->addWidget(values_);
  layout->addLayout(fields);
  layout->addLayout(presets);
  layout->addLayout(checks);

  connect(view_, &HistogramView::stretch_dragged, this, [this](const Stretch& stretch) {
    show_values();
    Q_EMIT stretch_changed(stretch);
  });
  connect(auto_button_, &QPushButton::clicked, this, &StretchWindow::restore_automatic);
  connect(min_max_button_, &QPushButton::clicked, this, [this] { apply_preset(min_max_); });
  connect(clipped_button_, &QPushButton::clicked, this, [this] { apply_preset(clipped_); });
  connect(curve_box_, &QComboBox::activated, this, &StretchWindow::curve_chosen);
  connect(colour_box_, &QComboBox::activated, this, &StretchWindow::colour_chosen);
  connect(linked_box_, &QCheckBox::toggled, this, [this](bool on) {
    relative_box_->setEnabled(on);
    Q_EMIT linked_changed(on);
  });
  connect(relative_box_, &QCheckBox::toggled, this, &StretchWindow::relative_changed);
  relative_box_->setEnabled(false);
  set_no_data();
}

void StretchWindow::set_picture(const Histogram& histogram, const Stretch& automatic,
                                const Stretch& current) {
  automatic_ = automatic;
  have_presets_ = false;
  sky_ = {std::numeric_limits<double>::quiet_NaN(), 0};
  view_->set_sky(sky_.median);
  view_->set_histogram(histogram);
  view_->set_stretch(current);
  enable_controls(true);
  colour_box_->setEnabled(false);
  curve_box_->setCurrentIndex(int(current.curve));
  colour_box_->setCurrentIndex(int(current.colour));
  show_values();
}

void StretchWindow::set_details(const PresetPoints& min_max, const PresetPoints& clipped,
                                const StretchSky& sky, bool colour) {
  min_max_ = min_max;
  clipped_ = clipped;
  have_presets_ = true;
  min_max_button_->setEnabled(true);
  clipped_button_->setEnabled(true);
  colour_box_->setEnabled(colour);
  sky_ = sky;
  view_->set_sky(sky.median);
  show_values();
}

void StretchWindow::enable_controls(bool on) {
  auto_button_->setEnabled(on);
  min_max_button_->setEnabled(on && have_presets_);
  clipped_button_->setEnabled(on && have_presets_);
  curve_box_->setEnabled(on);
  colour_box_->setEnabled(on);
  for (QLineEdit* field : fields_) {
    field->setEnabled(on);
    if (!on) field->clear();
  }
}

void StretchWindow::set_no_data() {
  view_->set_histogram({});
  have_presets_ = false;
  enable_controls(false);
  values_->setText("This picture cannot be stretched (an icon or a drawing): it shows as it is.");
}

void StretchWindow::set_beyond_range() {
  view_->set_histogram({});
  have_presets_ = false;
  enable_controls(false);
  values_->setText(
      "BSCALE and BZERO take this picture's values beyond the range of numbers: it shows through "
      "its automatic stretch, which cannot be changed here.");
}

void StretchWindow::set_linked(bool linked) {
  const QSignalBlocker quiet(linked_box_);
  linked_box_->setChecked(linked);
  relative_box_->setEnabled(linked);
}

bool StretchWindow::linked() const {
  return linked_box_->isChecked();
}

void StretchWindow::set_relative(bool relative) {
  const QSignalBlocker quiet(relative_box_);
  relative_box_->setChecked(relative);
}

bool StretchWindow::relative() const {
  return relative_box_->isChecked();
}

const Stretch& StretchWindow::stretch() const {
  return view_->stretch();
}

// The points in the fields and under the histogram, as readable numbers for the histogram's span,
// and where the sky is known, the black and white points in units of its noise.
void StretchWindow::show_values() {
  const Stretch& s = view_->stretch();
  const Histogram& h = view_->histogram();
  const double span = h.counts.empty() ? std::abs(s.white_point() - s.black_point()) : h.high - h.low;
  const double points[] = {s.black_point(), s.midtone_point(), s.white_point()};
  for (int i = 0; i < 3; ++i)
    if (!fields_[i]->hasFocus() || fields_[i]->text().isEmpty())
      fields_[i]->setText(value_text(points[i], span));
  QString text =
      QString("Black %1    Midtone %2    White %3")
          .arg(value_text(points[0], span), value_text(points[1], span), value_text(points[2], span));
  if (std::isfinite(sky_.median) && sky_.sigma > 0) {
    const auto sigmas = [&](double v) {
      const double n = (v - sky_.median) / sky_.sigma;
      return QString("%1%2").arg(n < 0 ? "\u2212" : "+").arg(std::abs(n), 0, 'f', 1);
    };
    text += QString("\nSky %1, noise %2: black sky %3 \u03c3, white sky %4 \u03c3")
                .arg(value_text(sky_.median, span), value_text(sky_.sigma, span), sigmas(points[0]),
                     sigmas(points[2]));
  }
  values_->setText(text);
}

void StretchWindow::choose(const Stretch& stretch) {
  view_->set_stretch(stretch);
  curve_box_->setCurrentIndex(int(stretch.curve));
  colour_box_->setCurrentIndex(int(stretch.colour));
  show_values();
  Q_EMIT stretch_changed(stretch);
}

void StretchWindow::restore_automatic() {
  Stretch automatic = automatic_;
  automatic.colour = view_->stretch().colour;
  choose(automatic);
}

// A preset sets the black and white points; the curve and colour stay, shown plain (midtone 0.5).
void StretchWindow::apply_preset(const PresetPoints& points) {
  const Stretch& s = view_->stretch();
  Stretch chosen = Stretch::from_points(points.black, 0, points.white, s.curve);
  chosen.midtone = 0.5;
  chosen.colour = s.colour;
  choose(chosen);
}

// A typed black or white point keeps the midtone's place between them; a typed midtone lies
// between them.  A value that is no number, or that would put the black point at or above the
// white point, is refused and the field shows the point again.
void StretchWindow::value_typed(int field) {
  const std::optional<double> typed = typed_number(fields_[field]->text());
  const Stretch& s = view_->stretch();
  double black = s.black_point(), white = s.white_point();
  const double fraction = curve_inverse(s.curve, s.midtone);
  double midtone = s.midtone_point();
  const double points[] = {black, midtone, white};
  if (!typed || !view_->isEnabled() || view_->histogram().counts.empty() || *typed == points[field]) {
    fields_[field]->setText(value_text(points[field], view_->histogram().high - view_->histogram().low));
    return;
  }
  if (field == 0) black = *typed;
  if (field == 2) white = *typed;
  if (!(black < white)) {
    show_values();
    fields_[field]->setText(value_text(points[field], view_->histogram().high - view_->histogram().low));
    return;
  }
  midtone = field == 1 ? std::clamp(*typed, black, white) : black + fraction * (white - black);
  choose(s.with_points(black, midtone, white));
}

// Another curve keeps the black and white points and shows the curve plain (midtone 0.5).
void StretchWindow::curve_chosen(int index) {
  const Stretch& s = view_->stretch();
  if (index == int(s.curve)) return;
  Stretch chosen = s;
  chosen.curve = StretchCurve(index);
  chosen.midtone = 0.5;
  choose(chosen);
}

void StretchWindow::colour_chosen(int index) {
  Stretch chosen = view_->stretch();
  if (index == int(chosen.colour)) return;
  chosen.colour = ColourStretch(index);
  choose(chosen);
}

StretchWindow::~StretchWindow() {
  for (QLineEdit* field : fields_) field->disconnect(this);
}

}  // namespace tovra
