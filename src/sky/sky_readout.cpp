// The status line under the canvas (the pixel under the mouse, its value and its place on the
// sky) and View, Header (the FITS header or the EXIF of the image shown).

#include "sky/sky_readout.h"

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <cmath>

#include "codecs/exif_listing.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "sky/record_sky.h"
#include "widgets/application.h"
#include "widgets/canvas_geometry.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

QString value_text(double value) {
  if (std::isnan(value)) return "no data";
  return QString::number(value, 'g', 7);
}

}  // namespace

QString status_text(const tovra::Picture& picture, QPoint pixel, const std::optional<tovra::PlacedWcs>& wcs) {
  if (!QRect(QPoint(), picture.size()).contains(pixel)) return {};
  QString value;
  if (const tovra::PictureData* data = picture.data()) {
    QStringList channels;
    for (int c = 0; c < std::min(data->channels, 3); ++c)
      channels << value_text(data->value(pixel.x(), pixel.y(), c));
    value = channels.join(' ');
  } else {
    const QImage raster = picture.raster();
    const QRgb rgb = raster.pixel(pixel);
    value = raster.isGrayscale() ? QString::number(qGray(rgb))
                                 : QString("%1 %2 %3").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
  }
  QString text = QString("x %1  y %2  value %3").arg(pixel.x()).arg(pixel.y()).arg(value);
  if (wcs)
    if (const auto sky = wcs->sky_at(QPointF(pixel) + QPointF(0.5, 0.5)))
      text += "  " + tovra::format_sky_position(*sky);
  return text;
}

QString header_text(const t_picture& record) {
  QString text;
  if (record.picture && record.picture->data() && !record.picture->data()->fits.cards.isEmpty())
    text = record.picture->data()->fits.cards.join('\n');
  else
    text = tovra::exif_listing(record.dir + record.name).join('\n');
  if (!record.solved_wcs.isEmpty()) text += "\n\nSolved world coordinates:\n" + record.solved_wcs.join('\n');
  if (text.trimmed().isEmpty()) text = record.name + " has no FITS header and no EXIF data.";
  return text;
}

void Ttovra_form::create_sky_items() {
  header_item = view_menu->addAction("&Header");
  header_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  align_menu->addSeparator();
  report_item = align_menu->addAction("&Report observations...");
  report_details_item = align_menu->addAction("Observer and &object...");
  sky.status_line = new QLabel(this);
  sky.status_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusBar()->addWidget(sky.status_line, 1);
  statusBar()->setSizeGripEnabled(false);
}

void Ttovra_form::connect_sky_handlers() {
  connect(header_item, &QAction::triggered, this, [this] { tovra::guarded([&] { header_itemClick(); }); });
  connect(report_item, &QAction::triggered, this, [this] { tovra::guarded([&] { report_itemClick(); }); });
  connect(report_details_item, &QAction::triggered, this,
          [this] { tovra::guarded([&] { report_details_itemClick(); }); });
  connect(Image_canvas, &tovra::ImageCanvas::mouse_moved, this,
          [this](QPoint at) { tovra::guarded([&] { update_status_line(at); }); });
}

// Stepping and playback change the image under a mouse that stands still.
void Ttovra_form::follow_shown_record() {
  if (sky.pointer && Image_canvas->underMouse()) update_status_line(*sky.pointer);
  update_header_window();
}

void Ttovra_form::update_status_line(QPoint canvas_position) {
  sky.pointer = canvas_position;
  const t_picture* record = display.shown_record;
  QString text;
  if (record && in_set(record) && record->picture && display.shown_serial == Image_canvas->picture_serial()) {
    const QPoint pixel = tovra::picture_pixel_at(Image_canvas->view(), canvas_position);
    text = status_text(*record->picture, pixel, record_wcs(*record));
  }
  sky.status_line->setText(text);
}

void Ttovra_form::header_itemClick() {
  if (!sky.header_window) {
    sky.header_window = new QPlainTextEdit(this);
    sky.header_window->setWindowFlag(Qt::Window);
    sky.header_window->setReadOnly(true);
    sky.header_window->setLineWrapMode(QPlainTextEdit::NoWrap);
    sky.header_window->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    sky.header_window->resize(700, 600);
  }
  sky.header_window->show();
  sky.header_window->raise();
  update_header_window();
}

void Ttovra_form::update_header_window() {
  if (!sky.header_window || !sky.header_window->isVisible()) return;
  const t_picture* record = set.current_index >= 0 ? record_at(set.current_index) : nullptr;
  sky.header_window->setWindowTitle(record ? "Header - " + record->name : "Header");
  sky.header_window->setPlainText(record ? header_text(*record) : QString("No image is shown."));
}
