#pragma once
// Where the program stands on this machine: its own folder, the folders the open and save
// dialogs start in, and the monitor the window is placed on.

#include <QString>

struct PlacesState {
  QString exe_dir;        // folder of the program file, with a trailing '/'
  QString load_path;      // where the open dialogs start
  QString save_path;      // where the save dialogs start
  int monitor_index = 0;  // monitor on which the window is placed
};
