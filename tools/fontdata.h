// The fonts compiled into the programs, made from GNU Unifont at build time, and
// the GB2312 character set they are laid out by.
#pragma once
#include <cstdint>

namespace fontdata {

// 94 x 94 cells (rows and cells A1h..FEh), 32 bytes a glyph: row after row, left
// byte then right byte, bit 7 the leftmost dot. Unassigned codes are blank.
constexpr uint32_t GB2312_FONT_BYTES = 94 * 94 * 32;  // 282,752
// 256 characters of code page 437, 16 bytes each, row 0 first.
constexpr uint32_t ASCII_FONT_BYTES = 256 * 16;

// Writes the GB2312 font in that layout to out (GB2312_FONT_BYTES bytes).
void unpack_gb2312(uint8_t* out);
// The 32 bytes of cell i (0 .. 94 * 94 - 1) of that layout, straight from the
// compiled tables; nullptr for a blank cell.
const uint8_t* gb2312_cell(uint32_t i);
// The ASCII font, ASCII_FONT_BYTES bytes.
const uint8_t* ascii_font();

// The Unicode character of a GB2312 code (row and cell 0..93), 0 when unassigned.
uint16_t gb2312_unicode(int row, int cell);
// The Unicode character the ASCII font shows for a byte (code page 437, its
// pictures for the control codes), 0 for byte 0.
uint16_t cp437_unicode(uint8_t byte);

}  // namespace fontdata
