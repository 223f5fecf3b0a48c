// Programs resident in the emulated PC before the system starts: the Chinese
// character systems (a Chinese DOS or a Chinese display card's BIOS) and the
// program that leaves an 8 x 16 ASCII font behind vector F1h. The host (or a
// test) loads them into a freshly reset machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/memory.h"
#include "tools/fontdata.h"

namespace pc {

// --- The fonts they serve ---------------------------------------------------
// Built in (made from GNU Unifont at build time) unless the user supplies files.
// The choice outlives reset_machine, like font files on the user's disk.

// A user's font file has the layout and size of the built-in one.
using fontdata::ASCII_FONT_BYTES;   // 256 characters x 16 rows, code page 437 order
using fontdata::GB2312_FONT_BYTES;  // 94 x 94 glyphs of 32 bytes in the row-pair layout

// Each returns an empty string when the font is taken, else one line saying why
// not (unreadable, or the wrong size); the font in use is then unchanged.
std::string use_gb2312_font(const uint8_t* bytes, size_t size);
std::string use_ascii_font(const uint8_t* bytes, size_t size);
std::string use_gb2312_font_file(const std::string& path);
std::string use_ascii_font_file(const std::string& path);
void use_builtin_fonts();

// The 32 row-pair bytes of a GB2312 code (lead byte high); a blank glyph for a
// code outside the 94 x 94 table.
const uint8_t* gb2312_glyph(uint16_t code);
// The 16 rows of ASCII character ch.
const uint8_t* ascii_glyph(uint8_t ch);

// --- Loading resident programs ----------------------------------------------

// Loads the Chinese character system that font character `code` of ZEB.ENV
// names: '1'..'9', '0', 'a' or 'A'. False, and nothing loaded, for any other.
bool load_chinese_system(char code);
// The INT 7Ah twin of UCDOS's INT 6Ah glyph service.
void load_int7a_system();
// Name of the system a font character names, or nullptr.
const char* chinese_system_name(char code);

// Memory of a loaded system (0 when none was loaded for that character; '7' for
// the INT 7Ah twin is not a font character, so it has its own query). Within it:
constexpr uint16_t RESIDENT_GLYPH = 0x0000;        // 32-byte glyph area of systems that answer in their own memory
constexpr uint16_t RESIDENT_START_FLAGS = 0x0020;  // bit 0 set once a start-up call was taken
uint16_t chinese_system_segment(char code);
uint16_t int7a_system_segment();

// The ASCII font program: the font in its own memory, its address in vector F1h.
FarAddr load_ascii_font();

}  // namespace pc
