// Wrapping the text to the window, the display-line records, drawing rows,
// echoing at the cursor, and the status area on screen row 0.
#pragma once
#include <cstdint>

#include "editor/state.h"

// Width of the window in columns.
int16_t edit_width();

// 1: *pos is now the start of the next display line (a null chunk stands before
// the text); 0: there is none; -2: the text is empty.
int16_t next_line_start(TextPos* pos);
// Keeps the first `keep` records, recomputes the next `count`, releases the rest.
// 1, or -1 when a record cannot be allocated.
int16_t relayout_lines(int16_t keep, int16_t count);
// Display line g_edit_cur_line on the row: 1 drawn, 0 drawn blank, -1 memory.
int16_t draw_edit_row(int16_t row);
// Rows first..last (those inside the window) from display line `line` on, one
// line per row and blank rows after the last; g_edit_cur_line is kept. 1 or -1.
int16_t draw_rows_from(LineStart* line, int16_t first, int16_t last);
// Echo at the cursor, advancing it and wrapping (scrolling on the bottom row).
void echo_byte(uint8_t b);
void echo_pair(uint8_t b1, uint8_t b2);
// Lays out and draws the window from the text start; the cursor there. 1 or -1.
int16_t redisplay_from_top();
void set_edit_window(int16_t left, int16_t top, int16_t right, int16_t bottom);
void draw_insert_label();
void update_edit_status();

// The status area of screen row 0.
constexpr int16_t STATUS_FIRST_COL = 51;  // the 插入 label's first column
constexpr int16_t STATUS_LAST_COL = 79;
