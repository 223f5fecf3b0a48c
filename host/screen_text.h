// The screen as Unicode text: envset's graphics screen from the text shadow the
// drawing code keeps, setup's console from its grid; for key scripts'
// snapshots and the window's clipboard.
#pragma once
#include <string>

namespace host {

// Columns c0..c1 (inclusive) of text row r of the graphics screen, as UTF-8; a
// column holding half a double-byte character outside the span is left out.
std::string screen_row_text(int r, int c0, int c1);
int screen_text_rows();
// The whole graphics screen: one line per text row, trailing blanks cut.
std::string screen_text();
// setup's console the same way.
std::string console_text();

// Whether a snapshot path names a text snapshot (FILE.txt) rather than a picture.
bool is_text_snapshot(const std::string& path);
// Writes text to path whole; an error line or "".
std::string write_text_file(const std::string& path, const std::string& text);

}  // namespace host
