// The lowest drawing layer: rectangles, lines, inversion and block moves written
// straight into the EGA/VGA bit planes, with colour expansion and bit masking
// left to the adapter's graphics controller.
//
// Every primitive assumes the adapter registers at rest on entry and leaves
// them at rest: GC 01h = 00h, GC 03h = 00h, GC 04h = 00h, GC 08h = FFh,
// SEQ 02h = 0Fh, write mode 0 / read mode 0. None clips its coordinates.
#pragma once
#include <array>
#include <cstdint>

// Video memory rows from here down are scratch space: the message box keeps the
// screen area under it there.
inline constexpr int16_t SAVE_AREA_ROW = 520;

// Line styles 0..7: 0 nothing, 1 6 on/2 off, 2 dotted, 3 dashed, 4 solid,
// 5..7 the same looks two pixels thick.
inline constexpr uint8_t HLINE_STYLES[8] = {0x00, 0x3F, 0xAA, 0xCC, 0xFF, 0xAA, 0xCC, 0xFF};
inline constexpr uint8_t VLINE_STYLES[8] = {0x00, 0xFC, 0x55, 0x33, 0xFF, 0x33, 0x0F, 0xFF};
// Opaque fill patterns 0..7, anchored to absolute screen positions.
inline constexpr uint8_t FILL_PATTERNS[8] = {0x00, 0xFF, 0xAA, 0xCC, 0x88, 0x01, 0x66, 0xF0};

// How copy_rect combines a source pixel with the destination (low two bits used).
using RasterOp = int16_t;
inline constexpr RasterOp ROP_REPLACE = 0;
inline constexpr RasterOp ROP_AND = 1;
inline constexpr RasterOp ROP_OR = 2;
inline constexpr RasterOp ROP_XOR = 3;

// Values for attribute-controller palette registers 0..15, in order.
using Palette16 = std::array<uint8_t, 16>;

// BIOS mode set (INT 10h AH = 00h, screen/mode.cpp): 10h for EGA 640 x 350, 12h for VGA 640 x 480.
void set_video_mode(int16_t mode);
// Opaque fill of the rectangle (corners inclusive, either order) with
// FILL_PATTERNS[pattern]: pixel (x, y) gets colour where bit (7 - x + y) mod 8 of
// the pattern is 1, else colour 0. The pattern index is taken mod 8.
void fill_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t pattern, int16_t colour);
// Transparent styled line on row y from x1 to x2 (x1 <= x2, else nothing is drawn);
// styles 5..7 also row y + 1.
void hline(int16_t x1, int16_t x2, int16_t y, int16_t style, int16_t colour);
// Transparent styled line on column x from y1 to y2 (either order); styles 5..7 also column x + 1.
void vline(int16_t x, int16_t y1, int16_t y2, int16_t style, int16_t colour);
// Inverts the rectangle (corners inclusive, either order): colour c becomes 15 - c.
void xor_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Copies a width x height block inside video memory, combined with the destination by op.
// Overlapping copies are safe in every direction.
void copy_rect(int16_t src_x, int16_t src_y, int16_t dst_x, int16_t dst_y, int16_t width, int16_t height,
               RasterOp op);
// Loads the sixteen palette registers (display blanked meanwhile).
void set_palette_registers(Palette16 palette);

// Bitwise complement; callers mask with 0Fh for the inverse colour 15 - c.
constexpr int16_t complement_word(int16_t v) { return int16_t(~v); }
// Low byte of v rotated right / left by n bits (any n; only n mod 8 matters).
constexpr int16_t ror_byte(int16_t v, int16_t n) {
    const unsigned s = unsigned(n) & 7;
    return int16_t(s ? uint8_t((uint8_t(v) >> s) | (uint8_t(v) << (8 - s))) : uint8_t(v));
}
constexpr int16_t rol_byte(int16_t v, int16_t n) { return ror_byte(v, int16_t(8 - (unsigned(n) & 7))); }
// ror_byte on a byte, as the drawing loops rotate their patterns and glyph rows.
constexpr uint8_t ror8(uint8_t v, unsigned n) { return uint8_t(ror_byte(v, int16_t(n))); }
