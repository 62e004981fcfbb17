/*
 * Links records into the set's aligned chain, newest last.
 */
#include "imageset/image_set_state.h"

#include "pictures/pictures.h"

void ImageSetState::append_aligned(t_picture* record) {
  record->next_aligned = nullptr;
  // The old tail is read before last_aligned moves on.
  record->prev_aligned = last_aligned;
  if (last_aligned) last_aligned->next_aligned = record;
  if (!first_aligned) first_aligned = record;
  last_aligned = record;
  record->aligned = true;
}
