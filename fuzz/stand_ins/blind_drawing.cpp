// The drawing routines for fuzz targets, which check files, the heap, the cell
// map and the editor's records, never pixels: nothing is drawn. A message box
// costs a quarter of a millisecond of plane work (its save area alone is 66,000
// masked writes), and every character the editor or a box shows up to 64 masked
// writes through the adapter; that would hold every target that shows text to a
// few hundred or thousand runs a second.
//
// The fuzz build links this in place of screen/planes.cpp and
// screen/glyph_draw.cpp (fuzz/CMakeLists.txt): a routine whose form changes
// there, or a new one, has no definition here and the link fails. A GB2312
// character is still fetched from the selected font source, as the program
// would have it fetched.
#include "fonts/fonts.h"
#include "screen/dots.h"
#include "screen/glyphs.h"
#include "screen/planes.h"

void fill_rect(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void hline(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void vline(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void xor_rect(int16_t, int16_t, int16_t, int16_t) {}
void copy_rect(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, RasterOp) {}
void fill_rect_dots(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void hline_dots(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void vline_dots(int16_t, int16_t, int16_t, int16_t, int16_t) {}

void draw_ascii_glyph(int16_t, int16_t, int16_t, int16_t) {}
void draw_hanzi_glyph(int16_t, int16_t, uint16_t code, int16_t) { g_font_source.fetch(code); }
