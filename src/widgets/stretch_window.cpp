#include "widgets/stretch_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/histogram_view.h"

namespace tovra {

StretchWindow::StretchWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool),
      view_(new HistogramView(this)),
      values_(new QLabel(this)),
      auto_button_(new QPushButton("&Auto", this)),
      linked_box_(new QCheckBox("&Same stretch for all images", this)) {
  setWindowTitle("Stretch");
  // The values fit on one line; the notes that replace them for some pictures wrap.
  values_->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(auto_button_);
  buttons->addWidget(linked_box_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 1);
  layout->addWidget(values_);
  layout->addLayout(buttons);

  connect(view_, &HistogramView::stretch_dragged, this, [this](const Stretch& stretch) {
    show_values();
    Q_EMIT stretch_changed(stretch);
  });
  connect(auto_button_, &QPushButton::clicked, this, &StretchWindow::restore_automatic);
  connect(linked_box_, &QCheckBox::toggled, this, &StretchWindow::linked_changed);
  set_no_data();
}

void StretchWindow::set_picture(const Histogram& histogram, const Stretch& automatic,
                                const Stretch& current) {
  automatic_ = automatic;
  view_->set_histogram(histogram);
  view_->set_stretch(current);
  auto_button_->setEnabled(true);
  show_values();
}

void StretchWindow::set_no_data() {
  view_->set_histogram({});
  auto_button_->setEnabled(false);
  values_->setText("This picture has no linear data: it shows as it is.");
}

void StretchWindow::set_beyond_range() {
  view_->set_histogram({});
  auto_button_->setEnabled(false);
  values_->setText(
      "BSCALE and BZERO take this picture's values beyond the range of numbers: it shows through "
      "its automatic stretch, which cannot be changed here.");
}

void StretchWindow::set_linked(bool linked) {
  const QSignalBlocker quiet(linked_box_);
  linked_box_->setChecked(linked);
}

bool StretchWindow::linked() const {
  return linked_box_->isChecked();
}

const Stretch& StretchWindow::stretch() const {
  return view_->stretch();
}

void StretchWindow::show_values() {
  const Stretch& s = view_->stretch();
  values_->setText(QString("Black %1    Midtone %2    White %3")
                       .arg(s.black_point(), 0, 'g', 6)
                       .arg(s.midtone_point(), 0, 'g', 6)
                       .arg(s.white_point(), 0, 'g', 6));
}

void StretchWindow::restore_automatic() {
  view_->set_stretch(automatic_);
  show_values();
  Q_EMIT stretch_changed(automatic_);
}

}  // namespace tovra
