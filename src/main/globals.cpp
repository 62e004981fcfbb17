#include "main/globals.h"

Ttovra_form* tovra_form = nullptr;
QString exe_dir;
QString load_path;
QString save_path;
int monitor_index = 0;
