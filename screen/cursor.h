// The XOR text cursor and character writing through the cell map.
#pragma once
#include <cstdint>

extern uint16_t g_cursor_col;
extern uint16_t g_cursor_row;
extern int16_t g_cursor_shown;  // 1 while the block is on the screen

// Inverts the cursor block at the cell: 16 pixels wide over either half of a
// double-byte character, 8 otherwise.
void toggle_cursor(uint16_t col, uint16_t row);
void move_cursor(uint16_t col, uint16_t row);
void show_cursor();
void hide_cursor();

// Stores one byte into the map and paints its cell, keeping the cursor intact.
// A GB2312 byte starts a character whose trail byte is the next call's, one
// column to the right; the double-byte flags are added here.
void put_char(uint16_t col, uint16_t row, uint8_t byte, uint16_t attr, int16_t colour);
void put_string(uint16_t col, uint16_t row, const char* text, uint16_t attr, int16_t colour);
// Writes length bytes of text row by row into the rectangle: a newline is stored as
// 19h and ends the row, a double-byte character that would start in the last column
// moves to the next row, and the rest of the rectangle is blanked. Returns 1.
int16_t put_text_rect(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, const char* text, int16_t length,
                      uint16_t attr, int16_t colour);
// Map only: a zero-terminated text into the rectangle, the rest as spaces.
void store_text_rect(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, const char* text, uint16_t attr,
                     int16_t colour);

// Around a repaint of cells: removes a shown cursor, and draws it again in the
// shape of the cell now under it. The shown flag is not changed.
void cursor_off_for_repaint();
void cursor_on_after_repaint();
