// The host terminal as the DOS console of setup: keys from standard input,
// GB2312 text to standard output in the terminal's encoding.
#pragma once
#include <string>

namespace host {

// Connects the DOS console to standard input and output. `console` is the
// profile's setting: "utf8" converts to the locale's encoding (UTF-8 unless the
// locale names another multibyte one), "gb2312" passes the bytes unchanged.
// Returns an error line, or "".
std::string start_terminal(const std::string& console);
// Restores the terminal and writes what is still held back. Every other way out
// of the process (exit, a signal, a crash) restores it too.
void stop_terminal();

}  // namespace host
