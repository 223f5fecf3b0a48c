// ZEB.ENV: three characters, the Chinese-system code, the display code and the
// auto-start code, with no line end. setup writes it, envset reads it.
#pragma once
#include <cstdint>

#include "pc/dos.h"

// Positions of the three codes in the file.
inline constexpr int16_t ZEB_ENV_SYSTEM = 0;
inline constexpr int16_t ZEB_ENV_DISPLAY = 1;
inline constexpr int16_t ZEB_ENV_AUTOSTART = 2;
inline constexpr int16_t ZEB_ENV_CODES = 3;

// Reads up to `count` (at most three) characters from the start of an open text
// stream into codes[0..], as "%c" reads them. Returns how many were read; the
// places past a short file are left as the caller filled them.
int16_t read_zeb_env(pc::DosFile* f, char* codes, int16_t count = ZEB_ENV_CODES);
// Writes the three codes with one "%c%c%c". Returns 0, or -1 when the stream
// failed to take them.
int16_t write_zeb_env(pc::DosFile* f, const char* codes);

// The values each position may hold. The tests are on signed characters, so no
// byte of 80h or above is ever a valid code.
bool is_system_code(char c);     // "0"-"9", "A", "a"
bool is_display_code(char c);    // "0" EGA, "1" VGA
// The display a code makes envset use: EGA for "0", VGA for any other.
bool display_is_ega(char c);
bool is_autostart_code(char c);  // "0" no, "1" yes
