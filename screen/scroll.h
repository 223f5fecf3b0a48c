// Scrolling, erasing and recolouring text rectangles. Each works on the map and
// repaints the clamped rectangle, with a shown cursor taken off and put back.
// Only characters move or change; backgrounds and lines stay where they are.
#pragma once
#include <cstdint>

void scroll_up(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1);
void scroll_down(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1);
void clear_text_rect(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1);
// attr: ATTR_MARK and ATTR_INVERSE only; the double-byte flags are kept.
void set_text_attr_colour(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, uint16_t attr, int16_t colour);
void set_text_attr(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, uint16_t attr);
void set_text_colour(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t colour);

// Map only, unclamped: the text of rows r0 + 1..r1 to one row up (row r1 keeps its
// old text), or of rows r0..r1 - 1 one row down (row r0 keeps its).
void shift_rows_up(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1);
void shift_rows_down(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1);
// Map only, unclamped. which bit 1: character colour = (value / 16) & 15;
// which bit 0: attribute bits 0-1 = value & 3.
constexpr int16_t SET_ATTR_BITS = 1;
constexpr int16_t SET_COLOUR = 2;
void set_char_attrs(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t value, int16_t which);
// Clears backgrounds, frames and lines of the whole screen (characters kept) and repaints.
void clear_decorations();
