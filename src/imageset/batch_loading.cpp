#include "imageset/batch_loading.h"

#include <QFileInfo>

#include "codecs/picture_batch.h"
#include "widgets/dialogs.h"

namespace {

// How long a wait for the next file lasts before the window gets to paint and the Cancel button
// is looked at.
constexpr int wait_slice_ms = 25;

}  // namespace

bool load_in_order(QWidget* parent, const QStringList& paths,
                   const std::function<void(int, std::unique_ptr<tovra::Picture>)>& use) {
  if (paths.isEmpty()) return true;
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
