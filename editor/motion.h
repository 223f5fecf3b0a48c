// Cursor movement through the wrapped text, and keeping the window right after
// insertions and deletions without redrawing all of it.
#pragma once
#include <cstdint>

#include "editor/state.h"

// Width of the character passed: 1 or 2; 0 at the end/start; -1 memory.
int16_t cursor_right();
int16_t cursor_left();
// cursor_left for Backspace: going back from the top row draws the previous line
// there instead of scrolling.
int16_t cursor_back();
// Onto the last character start of the display line at most at g_edit_want_col.
int16_t seek_want_column();
// Inserts (or overwrites) at the cursor and shows it. 1, 0 no room, -1 memory.
int16_t type_text(const char* src, int16_t n);
// Deletes from..to (from at the cursor) and mends the display. 1 done; 0 no lines,
// no text, or the text became empty; -1 memory.
int16_t erase_range(TextPos from, TextPos to);

// Screen column where pos lies on the display line that begins at start.
int16_t column_on_line(TextPos start, const TextPos& pos);
