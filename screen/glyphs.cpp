#include "screen/glyphs.h"

#include "fonts/fonts.h"
#include "pc/pc.h"

pc::FarAddr g_ascii_font;

namespace {

using pc::GC_DATA, pc::GC_INDEX, pc::SEQ_DATA, pc::SEQ_INDEX;
using pc::GC_BIT_MASK, pc::GC_ENABLE_SET_RESET, pc::GC_SET_RESET, pc::SEQ_MAP_MASK;

void gc(uint8_t index, uint8_t value) {
    pc::outp(GC_INDEX, index);
    pc::outp(GC_DATA, value);
}

uint8_t ror8(uint8_t v, unsigned s) { return s ? uint8_t((v >> s) | (v << (8 - s))) : v; }

// The colour comes from set/reset on all four planes; the bit mask picks the dots.
void begin_glyph(int16_t colour) {
    gc(GC_SET_RESET, uint8_t(colour));
    gc(GC_ENABLE_SET_RESET, 0x0F);
    pc::outp(SEQ_INDEX, SEQ_MAP_MASK);
    pc::outp(SEQ_DATA, 0x0F);
    pc::outp(GC_INDEX, GC_BIT_MASK);  // left selected: each write below sets only the mask
}

void end_glyph() {
    gc(GC_BIT_MASK, 0xFF);
    gc(GC_ENABLE_SET_RESET, 0x00);
}

// The latch read keeps the dots outside the mask. Inline: a glyph is made of
// nothing else, and a call costs a third as much as the write itself.
[[gnu::always_inline]] inline void masked_write(uint16_t address, uint8_t mask, uint8_t value) {
    pc::outp(GC_DATA, mask);
    (void)pc::peekb(pc::VIDEO_SEG, address);
    pc::pokeb(pc::VIDEO_SEG, address, value);
}

uint16_t screen_address(int16_t x, int16_t y) { return uint16_t(uint16_t(y) * 80u + uint16_t(x) / 8u); }

// Column-major image of an 8-dot-wide half: rows at base + r * row_step.
uint8_t* columns_of_half(pc::FarAddr base, uint16_t row_step, uint8_t* dest) {
    uint8_t rows[16];
    for (uint16_t r = 0; r < 16; ++r) rows[r] = pc::peekb(base.seg, uint16_t(base.off + r * row_step));
    for (int c = 0; c < 8; ++c) {
        uint8_t dot = uint8_t(0x80 >> c);
        uint8_t upper = 0, lower = 0;
        for (int r = 0; r < 8; ++r) {
            if (rows[r] & dot) upper = uint8_t(upper | (0x80 >> r));
            if (rows[r + 8] & dot) lower = uint8_t(lower | (0x80 >> r));
        }
        *dest++ = upper;
        *dest++ = lower;
    }
    return dest;
}

pc::FarAddr ascii_rows(int16_t ch) { return {g_ascii_font.seg, uint16_t(g_ascii_font.off + uint8_t(ch) * 16)}; }

}  // namespace

void draw_ascii_glyph(int16_t x, int16_t y, int16_t ch, int16_t colour) {
    uint16_t address = screen_address(x, y);
    pc::FarAddr rows = ascii_rows(ch);
    begin_glyph(colour);
    unsigned s = uint16_t(x) % 8;
    uint8_t left = uint8_t(0xFF >> s);
    for (uint16_t r = 0; r < 16; ++r) {
        uint8_t b = ror8(pc::peekb(rows.seg, uint16_t(rows.off + r)), s);
        masked_write(address, uint8_t(left & b), b);
        if (s != 0) masked_write(uint16_t(address + 1), uint8_t(~left & b), b);
        address = uint16_t(address + 80);
    }
    end_glyph();
}

void draw_hanzi_glyph(int16_t x, int16_t y, uint16_t code, int16_t colour) {
    uint16_t address = screen_address(x, y);
    begin_glyph(colour);
    g_font_source.fetch(code);
    pc::outp(GC_INDEX, GC_BIT_MASK);  // the resident system may have used the index register
    const FontSource& f = g_font_source;
    unsigned s = uint16_t(x) % 8;
    uint8_t left = uint8_t(0xFF >> s);
    for (uint16_t r = 0; r < 16; ++r) {
        uint16_t at = uint16_t(f.glyph.off + r * f.row_step);
        uint8_t l = ror8(pc::peekb(f.glyph.seg, at), s);
        uint8_t rt = ror8(pc::peekb(f.glyph.seg, uint16_t(at + f.half_offset)), s);
        // Four writes a row at every x; at an aligned x two of them have empty masks.
        masked_write(address, uint8_t(left & l), l);
        masked_write(uint16_t(address + 1), uint8_t(~left & l), l);
        masked_write(uint16_t(address + 1), uint8_t(left & rt), rt);
        masked_write(uint16_t(address + 2), uint8_t(~left & rt), rt);
        address = uint16_t(address + 80);
    }
    end_glyph();
}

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
    dest = columns_of_half(f.glyph, f.row_step, dest);
    columns_of_half({f.glyph.seg, uint16_t(f.glyph.off + f.half_offset)}, f.row_step, dest);
}

void build_column_ascii(int16_t ch, uint8_t* dest) { columns_of_half(ascii_rows(ch), 1, dest); }
