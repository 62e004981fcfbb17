#include "review/time_caption.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "imaging/picture_data.h"

namespace tovra {

namespace {

// Room kept free at the left for the zoom shown in the upper left corner ("Fit 33%").
constexpr int zoom_room = 96;
constexpr int padding = 4;

}  // namespace

QString time_caption(int place, int count, const QString& name, const std::optional<ExposureTime>& time) {
  QString caption = QString("%1/%2  %3").arg(place).arg(count).arg(name);
  if (!time) return caption;
  caption += "  " + format_exposure_time(*time);
  // The mid time lies half the exposure after its start.
  if (time->has_exposure_length)
    caption += "  " + format_exposure_length(2 * time->start.msecsTo(time->mid) / 1000.0);
  return caption;
}

QString format_exposure_length(double seconds) {
  return QString::number(seconds, 'g', 4) + " s";
}

std::optional<ExposureTime> picture_exposure_time(const Picture& picture) {
  static const QStringList no_cards;
  const PictureData* data = picture.data();
  return read_exposure_time(picture.kind(), picture.original(), data ? data->fits.cards : no_cards);
}

void paint_caption(QPainter& painter, QSize canvas, const QString& caption) {
  if (caption.isEmpty() || canvas.isEmpty()) return;
  painter.save();
  QFont font = painter.font();
  font.setPixelSize(std::clamp(canvas.height() / 36, 11, 28));
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const int room = std::max(0, canvas.width() - zoom_room - 2 * padding);
  const QString text = metrics.horizontalAdvance(caption) > room
                           ? metrics.elidedText(caption, Qt::ElideMiddle, room)
                           : caption;
  const int width = metrics.horizontalAdvance(text) + 2 * padding;
  const QRect backing(canvas.width() - width, 0, width, metrics.height() + 2);
  painter.fillRect(backing, QColor(0, 0, 0, 200));
  painter.setPen(Qt::white);
  painter.drawText(backing, Qt::AlignCenter, text);
  painter.restore();
}

}  // namespace tovra
