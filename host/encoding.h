// GB2312 <-> UTF-8 on the host side (input method text, terminal output), by the
// character table the fonts are built with: the same on every host.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace host {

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

// A value as an error line quotes it: control bytes as \xNN, so that the message
// stays one line and sends the terminal nothing but text.
std::string shown_value(const std::string& value);

}  // namespace host
