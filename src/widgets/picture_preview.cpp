#include "widgets/picture_preview.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include "codecs/picture_codec.h"
#include "imaging/picture.h"

namespace tovra {

void attach_picture_preview(QFileDialog& dialog) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (!grid) return;
  auto* preview = new QLabel(&dialog);
  preview->setFixedSize(200, 200);
  preview->setAlignment(Qt::AlignCenter);
  preview->setFrameShape(QFrame::StyledPanel);
  grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
    preview->clear();
    if (picture_kind_for_path(path) == PictureKind::none) return;
    try {
      const Picture picture = load_picture(path);
      if (picture.is_empty()) throw PictureError("empty picture");
      preview->setPixmap(
          QPixmap::fromImage(picture.scaled(picture.size().scaled(preview->size(), Qt::KeepAspectRatio))));
      preview->setToolTip(QString("%1 x %2").arg(picture.width()).arg(picture.height()));
    } catch (const PictureError&) {
      preview->setText("(no preview)");
    }
  });
}

}  // namespace tovra
