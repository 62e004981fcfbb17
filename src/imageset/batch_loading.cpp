#include "imageset/batch_loading.h"

#include <QFileInfo>
#include <QWidget>

#include "codecs/picture_batch.h"
#include "widgets/dialogs.h"

namespace {

// How long a wait for the next file lasts before the window gets to paint and the Cancel button
// is looked at.
constexpr int wait_slice_ms = 25;

// While it lives, `widget` is not painted anew: the window system shows what it showed last.
class HeldPaint {
 public:
  explicit HeldPaint(QWidget* widget) : widget_(widget), was_enabled_(widget && widget->updatesEnabled()) {
    if (was_enabled_) widget_->setUpdatesEnabled(false);
  }
  ~HeldPaint() {
    if (was_enabled_) widget_->setUpdatesEnabled(true);
  }
  HeldPaint(const HeldPaint&) = delete;
  HeldPaint& operator=(const HeldPaint&) = delete;

 private:
  QWidget* widget_;
  bool was_enabled_;
};

}  // namespace

bool load_in_order(QWidget* parent, QWidget* held, const QStringList& paths,
                   const std::function<void(int, std::unique_ptr<tovra::Picture>)>& use) {
  if (paths.isEmpty()) return true;
  const HeldPaint hold(held);
  tovra::PictureBatch batch(paths);
  const std::unique_ptr<tovra::Progress> progress =
      tovra::dialogs().progress(parent, "Loading images", batch.size());
  for (int i = 0; i < batch.size(); ++i) {
    const QString text =
        QString("Loading %1 of %2: %3").arg(i + 1).arg(batch.size()).arg(QFileInfo(paths[i]).fileName());
    do {
      if (!progress->report(i, text)) return false;
    } while (!batch.wait(i, wait_slice_ms));
    use(i, std::make_unique<tovra::Picture>(batch.take(i)));
  }
  return true;
}
