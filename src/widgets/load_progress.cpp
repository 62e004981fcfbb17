#include "widgets/load_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tovra {

namespace {

constexpr int strip_height = 30;
constexpr int strip_width = 420;
constexpr int margin = 6;

}  // namespace

LoadProgress::LoadProgress(QWidget* parent)
    : QFrame(parent),
      label_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton("Cancel", this)) {
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 2, 2, 2);
  label_->setMinimumWidth(40);
  bar_->setTextVisible(false);
  bar_->setMaximumWidth(120);
  row->addWidget(label_, 1);
  row->addWidget(bar_);
  row->addWidget(cancel_);
  connect(cancel_, &QPushButton::clicked, this, &LoadProgress::cancel_clicked);
  hide();
}

void LoadProgress::report(int done, int total, const QString& next_name) {
  label_->setText(QString("Loading %1 of %2: %3").arg(done + 1).arg(total).arg(next_name));
  label_->setToolTip(label_->text());
  bar_->setRange(0, total);
  bar_->setValue(done);
}

void LoadProgress::place_in(const QRect& area) {
  const int width = std::max(0, std::min(strip_width, area.width() - 2 * margin));
  // As tall as its button needs, which the style decides.
  const int height = std::max(strip_height, sizeHint().height());
  setGeometry(area.left() + margin, area.bottom() + 1 - margin - height, width, height);
  raise();
}

QString LoadProgress::text() const {
  return label_->text();
}

}  // namespace tovra
