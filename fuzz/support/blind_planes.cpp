// The plane primitives and the glyph routines for fuzz targets, which check
// files, the heap, the cell map and the editor's records, never pixels: nothing
// is drawn. A message box costs a quarter of a millisecond of plane work (its
// save area alone is 66,000 masked writes), and every character the editor or a
// box shows up to 64 masked writes through the adapter; that would hold every
// target that shows text to a few hundred or thousand runs a second. Linked into
// each target in place of screen/planes.cpp, so this file defines everything
// that one does. The glyph routines are taken over with the linker's --wrap
// (fuzz/CMakeLists.txt), so the rest of screen/glyphs.cpp stays; a GB2312
// character is still fetched from the selected font source, as the program
// would have it fetched.
#include "fonts/fonts.h"
#include "pc/pc.h"
#include "screen/glyphs.h"
#include "screen/planes.h"

void set_video_mode(int16_t mode) {
    pc::Regs r;
    r.ah() = 0x00;
    r.al() = uint8_t(mode);
    pc::int86(0x10, r);
}

void fill_rect(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void hline(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void vline(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void xor_rect(int16_t, int16_t, int16_t, int16_t) {}
void copy_rect(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, RasterOp) {}
void set_palette_registers(Palette16) {}

int16_t complement_word(int16_t v) { return int16_t(~v); }
int16_t ror_byte(int16_t v, int16_t n) {
    const unsigned s = unsigned(n) & 7;
    return int16_t(s ? uint8_t((uint8_t(v) >> s) | (uint8_t(v) << (8 - s))) : uint8_t(v));
}
int16_t rol_byte(int16_t v, int16_t n) { return ror_byte(v, int16_t(8 - (unsigned(n) & 7))); }

// What screen/glyphs.cpp defines as draw_ascii_glyph and draw_hanzi_glyph.
extern "C" void __wrap__Z16draw_ascii_glyphssss(int16_t, int16_t, int16_t, int16_t) {}
extern "C" void __wrap__Z16draw_hanzi_glyphssts(int16_t, int16_t, uint16_t code, int16_t) { g_font_source.fetch(code); }
