#include "imageset/block_moves.h"

#include <algorithm>

namespace tovra {

namespace {
int count_selected(const std::vector<bool>& selected) {
  return int(std::count(selected.begin(), selected.end(), true));
}
}  // namespace

std::vector<int> moves_up(const std::vector<bool>& selected) {
  const int count = int(selected.size());
  int remaining = count_selected(selected);
  // The leading run of selected entries stays where it is.
  int i = 0;
  while (i < count && selected[i] && remaining > 0) ++i, --remaining;
  if (i == count || remaining == 0) return {};
  // Each move puts the entry above into the moved entry's place with its own (clear) flag.
  std::vector<bool> flags = selected;
  std::vector<int> moves;
  for (int k = i; k < count; ++k) {
    if (!flags[k]) continue;
    moves.push_back(k);
    flags[k] = flags[k - 1];
    flags[k - 1] = true;
  }
  return moves;
}

std::vector<int> moves_down(const std::vector<bool>& selected) {
  const int count = int(selected.size());
  int remaining = count_selected(selected);
  if (count == 0 || remaining == 0) return {};
  // The trailing run of selected entries stays where it is.
  int i = count - 1;
  while (selected[i] && i > 0 && remaining > 0) --i, --remaining;
  if (i == 0 || remaining == 0) return {};
  std::vector<bool> flags = selected;
  std::vector<int> moves;
  for (int k = i; k >= 0; --k) {
    if (!flags[k]) continue;
    moves.push_back(k);
    flags[k] = flags[k + 1];
    flags[k + 1] = true;
  }
  return moves;
}

}  // namespace tovra
