// Characters on the graphics screen: 8 x 16 ASCII glyphs from the font behind
// vector F1h, 16 x 16 GB2312 glyphs from the selected font source, drawn at any
// pixel position in one colour over a transparent background; and the same
// glyphs as column-major dot images.
#pragma once
#include <cstdint>

#include "pc/memory.h"

// 256 characters x 16 rows, bit 7 the leftmost dot.
extern pc::FarAddr g_ascii_font;
// Where the 16 rows of character ch lie in it.
inline pc::FarAddr ascii_glyph_rows(int16_t ch) {
    return {g_ascii_font.seg, uint16_t(g_ascii_font.off + uint8_t(ch) * 16)};
}

// Not clipped: the caller keeps the glyph on the screen (screen/glyph_draw.cpp).
void draw_ascii_glyph(int16_t x, int16_t y, int16_t ch, int16_t colour);
void draw_hanzi_glyph(int16_t x, int16_t y, uint16_t code, int16_t colour);

// Vector F1h through DOS: read into g_ascii_font, or store a font address.
void fetch_font_vector();
void set_font_vector(pc::FarAddr font);

// Column by column, left to right; each column two bytes, rows 0-7 then 8-15,
// the upper row in bit 7. 32 bytes for a hanzi, 16 for an ASCII character.
void build_column_hanzi(uint16_t code, uint8_t* dest);
void build_column_ascii(int16_t ch, uint8_t* dest);
