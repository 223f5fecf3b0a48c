// Text, buttons and labels drawn straight onto the screen. None of this is kept in
// the cell map: a repaint of the region removes it, and callers draw it again.
#pragma once
#include <cstdint>

// 1 while the trail byte of a double-byte character is awaited by draw_char_px or
// put_char; open_popup clears it.
extern int16_t g_lead_pending;
// The lead byte draw_char_px holds until its trail arrives.
extern uint8_t g_pending_lead_byte;

// y is the top of the glyphs. Texts are zero-terminated GB2312; they are not
// wrapped. Each returns the number of bytes drawn.
int16_t draw_text_px(int16_t x, int16_t y, const char* text, int16_t colour);
int16_t draw_text_at(uint16_t col, uint16_t row, const char* text, int16_t colour);
// One byte at a time; a double-byte character is drawn when its trail byte comes,
// covering this cell and the one to its left.
void draw_char_px(uint16_t col, uint16_t row, uint8_t byte, int16_t colour);
int16_t draw_embossed_text(uint16_t col, uint16_t row, const char* text);
// One-row boxes reaching one cell beyond the text on each side.
int16_t draw_raised_button(uint16_t col, uint16_t row, const char* text);
int16_t draw_sunken_button(uint16_t col, uint16_t row, const char* text);

// Label styles and alignments.
constexpr int16_t LABEL_RAISED = 1;
constexpr int16_t LABEL_SUNKEN = 0;
constexpr int16_t ALIGN_LEFT = 0;
constexpr int16_t ALIGN_CENTRE = 1;
constexpr int16_t ALIGN_RIGHT = 2;
// A bevelled box over the cells with a one-line text on its first row. Left and
// right alignment keep one cell free on that side; a double-byte character that
// would straddle the byte limit is left out.
void draw_label(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, const char* text, int16_t text_colour,
                int16_t style, int16_t align);
// Inverts the block of cells; a second call restores it.
void highlight_bar(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1);
