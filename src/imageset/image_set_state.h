#pragma once
// The image set as the main window holds it: the count, the current entry and record, the heads
// of the load-order chain and of the aligned chain, and the directory of the last image loaded.

#include <QString>

class t_picture;

struct ImageSetState {
  int image_count = 0;
  int current_index = -1;                // entry of the list shown on the canvas; -1 for none
  t_picture* current_picture = nullptr;  // record last made current, or the last one loaded
  t_picture* first_picture = nullptr;    // head of the load-order chain
  QString image_dir;                     // directory of the last image loaded, with its trailing '/'

  // Ends of the aligned chain: the records with an alignment point, in the order the points were
  // taken or read.  Both are null when the chain is empty.
  t_picture* first_aligned = nullptr;
  t_picture* last_aligned = nullptr;

  // Marks `record` aligned and links it at the end of the aligned chain.  Whatever links the
  // record still carries from an earlier chain are replaced, so the chain cannot run on into it.
  void append_aligned(t_picture* record);
  // Empties the aligned chain (the records' own links are left as they are).
  void clear_aligned() { first_aligned = last_aligned = nullptr; }
};
