// Files handed over by the desktop: dropped on the window, or named on the command line (as a file
// manager's "Open with" does).  Pictures open as Load Images opens the files chosen in its dialog,
// and an alignment file as Open alignment file opens the chosen one, with the same refusals while
// timed playback runs and the same messages.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

#include "codecs/picture_codec.h"
#include "main/tovra_form.h"
#include "widgets/application.h"

namespace {

bool is_alignment_file_name(const QString& path) {
  return QFileInfo(path).suffix().compare("tvr", Qt::CaseInsensitive) == 0;
}

// The local files that a drag carries, in its order.
QStringList local_files(const QMimeData* data) {
  QStringList files;
  if (!data) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

// The first argument is an alignment file, read as the window is created, unless it names a
// picture: then every argument is a picture to load (a desktop hands its pictures over that way).
void Ttovra_form::open_command_line(const QStringList& arguments) {
  if (arguments.isEmpty()) return;
  if (tovra::picture_kind_for_path(arguments.first()) == tovra::PictureKind::none) {
    open_alignment_file(arguments.first());
    return;
  }
  QStringList pictures;
  for (const QString& argument : arguments) pictures << QFileInfo(argument).absoluteFilePath();
  open_image_files(pictures);
}

// A drop whose first file is an alignment file (.tvr) opens it; any other drop is a choice of
// pictures, loaded in the drop's order.
void Ttovra_form::open_dropped_files(const QStringList& files) {
  if (files.isEmpty()) return;
  if (is_alignment_file_name(files.first()))
    open_alignment_file(files.first());
  else
    open_image_files(files);
}

void Ttovra_form::open_alignment_file(const QString& file_name) {
  default_x = 320;
  default_y = 240;
  if (playback.slide_show) return;
  // Remembered before reading, so that a set whose images fail to load can be tried again.
  if (QFileInfo(file_name).isFile()) remember_alignment_file(file_name);
  read_file(file_name);
}

// While timed playback runs the window refuses drops, as the commands that open files do.
void Ttovra_form::dragEnterEvent(QDragEnterEvent* event) {
  if (!playback.slide_show && !local_files(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

// The files are opened once the drop is over, so that a message box does not hold up the program
// the files were dragged from.
void Ttovra_form::dropEvent(QDropEvent* event) {
  const QStringList files = local_files(event->mimeData());
  if (files.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  QTimer::singleShot(0, this, [this, files] { tovra::guarded([&] { open_dropped_files(files); }); });
}
