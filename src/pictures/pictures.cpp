#include "pictures/pictures.h"

t_picture::t_picture(t_picture* predecessor, std::unique_ptr<tovra::Picture> owned)
    : picture(std::move(owned)), prev(predecessor) {
  if (predecessor) predecessor->next = this;
  if (picture) loaded_size = picture->size();
}

namespace {

// A capture run that restarts the aligned chain leaves records pointing at a neighbour that no
// longer points back.  Before `record` goes, every other record of the set (all are on the
// load-order chain) loses its links to it: a mutual link is joined across `record`, a one-sided
// link is cleared, so no record is left pointing at freed memory.
void release_aligned_links_to(t_picture* record) {
  t_picture* head = record;
  while (head->prev) head = head->prev;
  for (t_picture* other = head; other; other = other->next) {
    if (other == record) continue;
    if (other->next_aligned == record)
      other->next_aligned = record->prev_aligned == other ? record->next_aligned : nullptr;
    if (other->prev_aligned == record)
      other->prev_aligned = record->next_aligned == other ? record->prev_aligned : nullptr;
  }
}

}  // namespace

void unlink_picture(t_picture* record) {
  release_aligned_links_to(record);
  if (record->prev) record->prev->next = record->next;
  if (record->next) record->next->prev = record->prev;
  record->picture.reset();
}
