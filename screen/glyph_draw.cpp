// The glyph routines: a character's dots written through the adapter's bit
// mask, in one colour from set/reset, the background left as it is.
#include "screen/glyphs.h"

#include <type_traits>

#include "fonts/fonts.h"
#include "pc/pc.h"
#include "screen/planes.h"

namespace {

using pc::GC_DATA, pc::GC_INDEX, pc::SEQ_DATA, pc::SEQ_INDEX;
using pc::GC_BIT_MASK, pc::GC_ENABLE_SET_RESET, pc::GC_SET_RESET, pc::SEQ_MAP_MASK;

template <typename Vga>
[[gnu::always_inline]] inline void gc(Vga& vga, uint8_t index, uint8_t value) {
    vga.outp(GC_INDEX, index);
    vga.outp(GC_DATA, value);
}

// The colour comes from set/reset on all four planes; the bit mask picks the dots.
template <typename Vga>
[[gnu::always_inline]] inline void begin_glyph(Vga& vga, int16_t colour) {
    gc(vga, GC_SET_RESET, uint8_t(colour));
    gc(vga, GC_ENABLE_SET_RESET, 0x0F);
    vga.outp(SEQ_INDEX, SEQ_MAP_MASK);
    vga.outp(SEQ_DATA, 0x0F);
    vga.outp(GC_INDEX, GC_BIT_MASK);  // left selected: each write below sets only the mask
}

template <typename Vga>
[[gnu::always_inline]] inline void end_glyph(Vga& vga) {
    gc(vga, GC_BIT_MASK, 0xFF);
    gc(vga, GC_ENABLE_SET_RESET, 0x00);
}

// The latch read keeps the dots outside the mask. Inline: a glyph is made of
// nothing else, and a call costs a third as much as the write itself.
template <typename Vga>
[[gnu::always_inline]] inline void masked_write(Vga& vga, uint16_t address, uint8_t mask, uint8_t value) {
    vga.outp(GC_DATA, mask);
    (void)vga.peekb(pc::VIDEO_SEG, address);
    vga.pokeb(pc::VIDEO_SEG, address, value);
}

// Runs rows(s) with s = x mod 8, a constant 0 in a copy of its own: at an
// aligned x a hanzi's every other mask is empty and the compiler, seeing it,
// knows what those writes leave (the latches loaded, the planes as they were).
template <typename Rows>
[[gnu::always_inline]] inline void with_shift(int16_t x, Rows rows) {
    const unsigned s = uint16_t(x) % 8;
    if (s == 0)
        rows(std::integral_constant<unsigned, 0>{});
    else
        rows(s);
}

uint16_t screen_address(int16_t x, int16_t y) { return uint16_t(uint16_t(y) * 80u + uint16_t(x) / 8u); }

}  // namespace

void draw_ascii_glyph(int16_t x, int16_t y, int16_t ch, int16_t colour) {
    pc::shadow_ascii(x, y, uint8_t(ch), colour);
    pc::with_adapter([&](auto& vga) {
        uint16_t address = screen_address(x, y);
        pc::FarAddr rows = ascii_glyph_rows(ch);
        begin_glyph(vga, colour);
        with_shift(x, [&](auto s) {
            uint8_t left = uint8_t(0xFF >> s);
            for (uint16_t r = 0; r < 16; ++r) {
                uint8_t b = ror8(vga.peekb(rows.seg, uint16_t(rows.off + r)), s);
                masked_write(vga, address, uint8_t(left & b), b);
                if (s != 0) masked_write(vga, uint16_t(address + 1), uint8_t(~left & b), b);
                address = uint16_t(address + 80);
            }
        });
        end_glyph(vga);
    });
}

void draw_hanzi_glyph(int16_t x, int16_t y, uint16_t code, int16_t colour) {
    pc::shadow_hanzi(x, y, code, colour);
    pc::with_adapter([&](auto& vga) { begin_glyph(vga, colour); });
    g_font_source.fetch(code);
    const FontSource& f = g_font_source;
    // Every system leaves the glyph in ordinary memory in one run, and its bytes
    // are read from there; anywhere else each read takes the CPU's path.
    const uint16_t span = uint16_t(15 * f.row_step + f.half_offset + 1);
    const uint8_t* plain = pc::plain_span(f.glyph.seg, f.glyph.off, span);
    pc::with_adapter([&](auto& vga) __attribute__((always_inline)) {
        uint16_t address = screen_address(x, y);
        vga.outp(GC_INDEX, GC_BIT_MASK);  // the resident system may have used the index register
        // Every copy inlined into one function: only there does the compiler keep
        // the adapter's state in host registers from one write to the next.
        auto rows = [&](auto glyph_byte) __attribute__((always_inline)) {
            auto rows_at = [&](auto s) __attribute__((always_inline)) {
                uint8_t left = uint8_t(0xFF >> s);
                for (uint16_t r = 0; r < 16; ++r) {
                    const uint16_t at = uint16_t(r * f.row_step);
                    uint8_t l = ror8(glyph_byte(at), s);
                    uint8_t rt = ror8(glyph_byte(uint16_t(at + f.half_offset)), s);
                    // Four writes a row at every x; at an aligned x two of them have empty masks.
                    masked_write(vga, address, uint8_t(left & l), l);
                    masked_write(vga, uint16_t(address + 1), uint8_t(~left & l), l);
                    masked_write(vga, uint16_t(address + 1), uint8_t(left & rt), rt);
                    masked_write(vga, uint16_t(address + 2), uint8_t(~left & rt), rt);
                    address = uint16_t(address + 80);
                }
            };
            with_shift(x, rows_at);
        };
        if (plain)
            rows([&](uint16_t at) { return plain[at]; });
        else
            rows([&](uint16_t at) { return vga.peekb(f.glyph.seg, uint16_t(f.glyph.off + at)); });
        end_glyph(vga);
    });
}
