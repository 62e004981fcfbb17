#pragma once
// The image set as the main window holds it: the count, the current entry and record, the head
// of the load-order chain and the directory of the last image loaded.

#include <QString>

class t_picture;

struct ImageSetState {
  int image_count = 0;
  int current_index = -1;             // entry of the list shown on the canvas; -1 for none
  t_picture* current_picture = nullptr;  // record last made current, or the last one loaded
  t_picture* first_picture = nullptr;    // head of the load-order chain
  QString image_dir;                  // directory of the last image loaded, with its trailing '/'
};
