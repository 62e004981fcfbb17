// Files handed over by the desktop: dropped on the window, or named on the command line (as a file
// manager's "Open with" does).  Pictures open as Load Images opens the files chosen in its dialog,
// and an alignment file as Open alignment file opens the chosen one, with the same refusals while
// timed playback runs and the same messages.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <algorithm>

#include "codecs/picture_codec.h"
#include "main/tovra_form.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

namespace {

bool is_alignment_file_name(const QString& path) {
  return QFileInfo(path).suffix().compare("tvr", Qt::CaseInsensitive) == 0;
}

// `files` without the folders among them: a folder is no picture, and the user is told so rather
// than that its name has an unknown extension.
QStringList without_folders(QWidget* parent, const QStringList& files) {
  QStringList kept, folders;
  for (const QString& file : files) (QFileInfo(file).isDir() ? folders : kept) << file;
  if (!folders.isEmpty()) {
    tovra::dialogs().message(
        parent,
        (folders.size() == 1 ? "This is a folder, not a picture; it was not opened:\n"
                             : "These are folders, not pictures; they were not opened:\n") +
            folders.join('\n') + "\nChoose the pictures in a folder with File, Open images.",
        tovra::application_title, tovra::MessageIcon::warning);
  }
  return kept;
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
// picture or a folder: then every argument is a picture to load (a desktop hands its pictures over
// that way), and the folders among them are told to be none.
void Ttovra_form::open_command_line(const QStringList& arguments) {
  if (arguments.isEmpty()) return;
  if (tovra::picture_kind_for_path(arguments.first()) == tovra::PictureKind::none &&
      !QFileInfo(arguments.first()).isDir()) {
    open_alignment_file(arguments.first());
    return;
  }
  QStringList pictures;
  for (const QString& argument : arguments) pictures << QFileInfo(argument).absoluteFilePath();
  open_image_files(without_folders(this, pictures));
}

// A drop that holds an alignment file (.tvr) opens the first one, and says that the other files
// dropped with it were not opened (a set replaces the images, so pictures cannot join it); any
// other drop is a choice of pictures, loaded in the drop's order, its folders left out.
void Ttovra_form::open_dropped_files(const QStringList& files) {
  if (refuse_while_loading()) return;
  if (files.isEmpty() || playback.slide_show) return;
  const auto alignment_file = std::find_if(files.begin(), files.end(), is_alignment_file_name);
  if (alignment_file == files.end()) {
    open_image_files(without_folders(this, files));
    return;
  }
  const QString opened = *alignment_file;
  open_alignment_file(opened);
  QStringList others = files;
  others.removeAt(int(alignment_file - files.begin()));
  if (others.isEmpty()) return;
  tovra::dialogs().message(this,
                           "Only the alignment file " + opened +
                               " was opened. The files dropped together with it were not opened:\n" +
                               others.join('\n'),
                           tovra::application_title, tovra::MessageIcon::warning);
}

void Ttovra_form::open_alignment_file(const QString& file_name) {
  if (refuse_while_loading()) return;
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
