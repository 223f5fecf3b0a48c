/*
 * Turns row-ordered font glyphs into column-ordered dot images and passes the ASCII font address
 * to and from vector F1h. ASCII lookups compute from g_ascii_font, so it must be filled first;
 * set_font_vector changes only the vector.
 */
#include "screen/glyphs.h"

#include "fonts/fonts.h"
#include "pc/pc.h"

pc::FarAddr g_ascii_font;

namespace {

// Column-major image of an 8-dot-wide half: rows at base + r * row_step.
uint8_t* columns_of_half(pc::FarAddr base, uint16_t row_step, uint8_t* dest) {
    uint8_t rows[16];
    for (uint16_t r = 0; r < 16; ++r) rows[r] = pc::peekb(base.seg, uint16_t(base.off + r * row_step));
    for (int c = 0; c < 8; ++c) {
        uint8_t dot = uint8_t(0x80 >> c);
        uint8_t upper = 0, lower = 0;
        for (int r = 0; r < 8; ++r) {
            // Row r maps to bit 7 - r: a dot in row 2 sets 0x20 in upper, one in row 10 sets 0x20
            // in lower.
            if (rows[r] & dot) upper = uint8_t(upper | (0x80 >> r));
            if (rows[r + 8] & dot) lower = uint8_t(lower | (0x80 >> r));
        }
        *dest++ = upper;
        *dest++ = lower;
    }
    return dest;
}

}  // namespace

void fetch_font_vector() {
    pc::Regs r;
    r.ax = 0x35F1;
    pc::int86(0x21, r);
    g_ascii_font = {r.es, r.bx};
}

void set_font_vector(pc::FarAddr font) {
    pc::Regs r;
    r.ah() = 0x25;
    r.al() = 0xF1;
    r.ds = font.seg;
    r.dx = font.off;
    pc::int86(0x21, r);
}

void build_column_hanzi(uint16_t code, uint8_t* dest) {
    g_font_source.fetch(code);
    const FontSource& f = g_font_source;
    // The returned pointer is 16 bytes on, where the right half continues.
    dest = columns_of_half(f.glyph, f.row_step, dest);
    columns_of_half({f.glyph.seg, uint16_t(f.glyph.off + f.half_offset)}, f.row_step, dest);
}

void build_column_ascii(int16_t ch, uint8_t* dest) { columns_of_half(ascii_glyph_rows(ch), 1, dest); }
