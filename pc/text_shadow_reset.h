// The screen texts' own steps (the graphics screen's shadow, the console's
// grid); nothing outside pc/ includes this.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc::detail {

// The console's grid takes what the console shows.
void console_text_write(const uint8_t* bytes, size_t n);
void console_text_clear();  // also at power-on

// Every glyph gone: the planes were cleared.
void clear_text_shadow();
// As at power-on: no glyph, no text rows.
void reset_text_shadow();

}  // namespace pc::detail
