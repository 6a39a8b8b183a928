#pragma once
// A tap on the screen -> the key it names. On the PC's screens a word
// between angle brackets, such as <Quit>, is a key's label, and its first
// letter is the key: touching the word types the letter.

#include <optional>

#include "console/screen.hpp"

namespace console {

// The key letter, lower case, of the bracketed word on the row that takes
// in the cell (the brackets count as the word's), or nothing when the
// cell is not on such a word.
std::optional<char> labelKeyAt(const Screen& screen, Position cell);

}  // namespace console
