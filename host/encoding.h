// GB2312 <-> UTF-8 on the host side (input method text, terminal output), by the
// character table the fonts are built with: the same on every host.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The next character of well-formed UTF-8 at i, advancing i past it; -1 (i kept)
// at a byte that begins none. The one decoder of the hosts.
long next_utf8(const std::string& s, size_t& i);

// nullopt when the text holds a character GB2312 does not have (or is not UTF-8).
std::optional<std::string> utf8_to_gb2312(const std::string& utf8);
// Character by character: those GB2312 lacks, bytes that are not UTF-8 and control
// characters are left out and counted in `refused`; the rest is converted.
std::string utf8_to_gb2312_each(const std::string& utf8, size_t& refused);
// Undecodable bytes come out as U+FFFD, so output never stops on bad text.
std::string gb2312_to_utf8(const std::string& gb);
// A character of the ASCII font as the glyph it shows (code page 437, with its
// pictures for the control codes); byte 0, which shows nothing, as a space.
std::string ascii_font_to_utf8(uint8_t byte);

// The character of one GB2312 pair, 0 where the pair is none.
char32_t gb2312_char(uint8_t lead, uint8_t trail);
void append_utf8(std::string& out, char32_t cp);
// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that starts none.
size_t utf8_length(uint8_t lead);

// A value as an error line quotes it: control bytes as \xNN, so that the message
// stays one line and sends the terminal nothing but text.
std::string shown_value(const std::string& value);

}  // namespace host
