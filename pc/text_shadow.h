// The text shadow: which character the program drew where on the graphics
// screen, kept beside the planes so that the host can offer the screen as text
// (snapshots, the clipboard). A PC has no such thing, so a DOS build makes these
// calls nothing. Part of the seam (pc/pc.h): the system's drawing code reports
// each glyph it puts and each block of pixels it paints over, inverts or moves;
// pc/ only stores, and only the host reads it.
#pragma once
#include <array>
#include <cstdint>

namespace pc {

// A glyph put at pixel (x, y), its top-left dot, in one colour: an ASCII font
// character 8 dots wide, or a GB2312 code (lead << 8 | trail) 16 wide. It stands
// in for the glyph that was in its cell.
inline void shadow_ascii(int16_t x, int16_t y, uint8_t ch, int16_t colour);
inline void shadow_hanzi(int16_t x, int16_t y, uint16_t code, int16_t colour);
// Opaque paint over the rectangle (corners inclusive, any order): every glyph
// whose cell's reference dot it covers is gone.
inline void shadow_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// A line drawn over the rectangle (its dots, corners inclusive, any order): a
// glyph it crosses inside its outermost rows and columns, where glyphs have
// their dots, is gone; one it passes along the edge of stays.
void shadow_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Inversion of the rectangle: a glyph whose cell's reference dot it covers now
// shows in 15 - colour, and is highlighted while inverted an odd number of times.
void shadow_invert(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// A block of pixels copied: the glyphs of the cells whose reference dot lies in
// the source go along (replace only; the other raster operations mix dots and
// leave none known), whatever the destination held is gone.
void shadow_copy(int16_t src_x, int16_t src_y, int16_t dst_x, int16_t dst_y, int16_t width, int16_t height,
                 bool replace);

// Where the text rows lie: row r from pixel row row_top[r] (rising) to the next
// row's top, the last row_height high; columns are 8 dots, an ASCII glyph's width.
// A glyph belongs to the cell that holds the middle row of its dots and its left edge.
void shadow_text_layout(int16_t row_height, const int16_t* row_top, uint16_t rows);

// ---- what the host reads ----------------------------------------------------

constexpr int SHADOW_COLUMNS = 80;
constexpr int SHADOW_CELL_WIDTH = 8;  // dots: a column, an ASCII glyph's width

// One text cell: nothing, an ASCII character, or a half of a double-byte one.
struct ShadowCell {
    enum Kind : uint8_t { EMPTY, ASCII, LEAD, TRAIL } kind = EMPTY;
    uint8_t byte = 0;    // the character (ASCII), or the lead / trail byte
    uint8_t colour = 0;  // as drawn, after inversions
    bool inverted = false;  // inverted an odd number of times since drawn: a highlight bar
    int16_t x = 0, y = 0;  // the glyph's top-left dot
};
using ShadowRow = std::array<ShadowCell, SHADOW_COLUMNS>;

uint16_t shadow_rows();
// Where text row r (< shadow_rows()) lies: its first pixel row and its height.
int16_t shadow_row_top(uint16_t r);
int16_t shadow_row_height();
// Row r of the text (r < shadow_rows()).
ShadowRow shadow_row(uint16_t r);

}  // namespace pc

#include "pc/detail/text_shadow.h"  // the store and the bodies of the inline calls
