// The recent alignment files on the File menu: the last few opened or saved, the latest first,
// kept in the settings file (section "recent").  Choosing one opens it as Open alignment file
// does; a file that has gone is reported as such and leaves the list.

#include <QFileInfo>
#include <QMenu>

#include "main/tovra_form.h"
#include "platform/ini_file.h"
#include "widgets/application.h"

namespace {

// A path as a menu caption: an '&' in it is shown, not taken as a mnemonic.
QString caption(int number, const QString& path) {
  return QString("&%1 %2").arg(number).arg(QString(path).replace('&', "&&"));
}

}  // namespace

// A file whose name holds a line break is not remembered: the settings file keeps one name a line.
void Ttovra_form::remember_alignment_file(const QString& file_name) {
  const QString path = QFileInfo(file_name).absoluteFilePath();
  if (!tovra::ini_can_hold(path)) return;
  places.recent_files.removeAll(path);
  places.recent_files.prepend(path);
  while (places.recent_files.size() > recent_limit) places.recent_files.removeLast();
  update_recent_menu();
}

// The menu holds one item per place in the list, made once and relabelled since: an item may be
// the one whose command is running when the list changes.
void Ttovra_form::update_recent_menu() {
  while (recent_menu->actions().size() < recent_limit) {
    const int index = int(recent_menu->actions().size());
    QAction* item = recent_menu->addAction(QString());
    connect(item, &QAction::triggered, this, [this, index] {
      if (index >= places.recent_files.size()) return;
      const QString path = places.recent_files[index];
      tovra::guarded([&] {
        if (!QFileInfo(path).isFile() && !playback.slide_show) {
          places.recent_files.removeAll(path);
          update_recent_menu();
        }
        open_alignment_file(path);
      });
    });
  }
  const QList<QAction*> items = recent_menu->actions();
  for (int i = 0; i < items.size(); ++i) {
    const bool used = i < places.recent_files.size();
    items[i]->setVisible(used);
    items[i]->setText(used ? caption(i + 1, places.recent_files[i]) : QString());
  }
  recent_menu->setEnabled(!places.recent_files.isEmpty());
}
