#pragma once
// Program-wide values: the program's directory and the directories remembered for the dialogs.

#include <QString>

class Ttovra_form;

extern Ttovra_form* tovra_form;  // the one main window
extern QString exe_dir;          // directory of the program file, with a trailing '/'
extern QString load_path;        // where the open dialogs start
extern QString save_path;        // where the save dialogs start
extern int monitor_index;        // monitor on which the window is placed
