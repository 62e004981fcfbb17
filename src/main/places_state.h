#pragma once
// Where the program stands on this machine: its own folder and that of its documents, the folders
// the open and save dialogs start in, the monitor the window is placed on, and the alignment
// files opened or saved last.

#include <QString>
#include <QStringList>

struct PlacesState {
  QString exe_dir;           // folder of the program file, with a trailing '/'
  QString documents_dir;     // folder of the help document and the web page, with a trailing '/'
  QString load_path;         // where the open dialogs start
  QString save_path;         // where the save dialogs start
  int monitor_index = 0;     // monitor on which the window is placed
  QStringList recent_files;  // alignment files, the latest first, full paths
};
