#pragma once
// The screen's text as the page's reading layer holds it, over the pixels:
// each cell its code page 437 glyph as Unicode, so that the browser can
// select, copy and find it and a screen reader can read it.

#include <cstddef>

#include "console/screen.hpp"

namespace console {

// Writes the row's cells (1-based row) to `out` as UTF-16, one code unit a
// cell: every glyph of code page 437 lies in the Basic Multilingual Plane,
// so column n of the row is character n of the text.
void rowText(const Screen& screen, int row, char16_t* out);

}  // namespace console
