#pragma once
// Moving the selected entries of a list one place up or down, as whole blocks, without the list
// itself: the rules work on the entries' selected flags and give the moves to make.

#include <vector>

namespace tovra {

// The entries to move, in the order to move them, so that each block of adjacent selected entries
// goes one place up and the entry just above a block goes to its other side.  Each index k means:
// move entry k to k - 1.  Empty when every selected entry already sits in the block at the top.
std::vector<int> moves_up(const std::vector<bool>& selected);

// The same one place down.  Each index k means: move entry k to k + 1.  Empty when every selected
// entry already sits in the block at the bottom.
std::vector<int> moves_down(const std::vector<bool>& selected);

}  // namespace tovra
