// Deleting images, moving them up and down in the list, and choosing one with the right button.

#include <vector>

#include "imageset/block_moves.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

namespace {

// The selected flag of every entry of `list`, in list order.
std::vector<bool> selected_flags(const tovra::ImageListBox& list) {
  std::vector<bool> flags(size_t(list.count()));
  for (int i = 0; i < list.count(); ++i) flags[size_t(i)] = list.item(i)->isSelected();
  return flags;
}

// The last record of the load-order chain starting at `first`, or null.
t_picture* last_loaded(t_picture* first) {
  while (first && first->next) first = first->next;
  return first;
}

}  // namespace

void Ttovra_form::delete_images(bool all) {
  if (refuse_while_loading()) return;
  if (playback.slide_show) return;
  if (!all && image_list_box->sel_count() == 0) return;

  bool current_deleted = false;
  const int entries = image_list_box->count();
  for (int i = 0; i < entries; ++i) {
    if (!all && !image_list_box->item(i)->isSelected()) continue;
    t_picture* record = record_at(i);
    if (record == set.first_picture) set.first_picture = record->next;
    if (record == set.first_aligned) set.first_aligned = record->next_aligned;
    if (record == set.last_aligned) set.last_aligned = record->prev_aligned;
    if (record == set.current_picture) current_deleted = true;
    // A point must never be stored into a record that has left the set.
    if (record == capture.target_picture) capture.target_picture = nullptr;
    unlink_picture(record);
    Image_canvas->forget_fitted_copy(record);
    delete record;
    --set.image_count;
  }
  if (all) {
    image_list_box->clear();
  } else {
    for (QListWidgetItem* entry : image_list_box->selectedItems()) delete entry;
  }

  if (set.image_count == 0) {
    set.current_index = -1;
    set.current_picture = nullptr;
    set.first_picture = nullptr;
  } else if (set.current_index >= set.image_count) {
    set.current_index = set.image_count - 1;
    set.current_picture = record_at(set.current_index);
  } else if (current_deleted) {
    // With no current entry (an open operation stopped part way) the newest surviving record
    // takes its place, as it would after an open.
    set.current_picture =
        set.current_index != -1 ? record_at(set.current_index) : last_loaded(set.first_picture);
  }
}

void Ttovra_form::delete_buttonClick() {
  delete_images(false);
}
void Ttovra_form::up_buttonClick() {
  move_selected(-1);
}
void Ttovra_form::down_buttonClick() {
  move_selected(+1);
}

// Moves each block of selected entries one place up (step -1) or down (+1).  The current index
// follows the current entry only when that entry is itself moved; an entry pushed aside leaves
// the current index naming whatever took its place.  The chains keep their order.
void Ttovra_form::move_selected(int step) {
  if (refuse_while_loading()) return;
  if (playback.slide_show || image_list_box->sel_count() == 0) return;
  const std::vector<bool> flags = selected_flags(*image_list_box);
  for (const int k : step < 0 ? tovra::moves_up(flags) : tovra::moves_down(flags)) {
    image_list_box->move_entry(k, k + step);
    if (k == set.current_index) {
      set.current_index = k + step;
      update_current_picture();
    }
    image_list_box->item(k + step)->setSelected(true);
  }
}

void Ttovra_form::image_list_boxMouseDown(Qt::MouseButton button, QPoint position) {
  if (button != Qt::RightButton) return;
  image_list_box->clearSelection();
  const int i = image_list_box->item_at_pos(position);
  if (i < 0) {
    capture.target_picture = nullptr;
    return;
  }
  image_list_box->select_only(i);
  set.current_index = i;
  show_image();
  capture.target_picture = record_at(i);
}
