// The screen as Unicode text: envset's graphics screen from the text shadow the
// drawing code keeps, setup's console from its grid; for key scripts'
// snapshots and the window's clipboard.
#pragma once
#include <string>

namespace host {

// Columns c0..c1 (inclusive) of text row r of the graphics screen, as UTF-8; a
// column holding half a double-byte character outside the span is left out.
std::string screen_row_text(int r, int c0, int c1);
// A span from column c0 of text row r0 to column c1 of row r1, in reading
// order, widened so that half a double-byte character at either end takes its
// other half along.
void whole_chars(int r0, int& c0, int r1, int& c1);
// The text row that pixel row y lies in: the last whose top is at or above it;
// row 0 above them all, and when there are none.
int row_at_y(int y);
std::string cut_trailing_blanks(std::string line);
// The whole graphics screen: one line per text row, trailing blanks cut.
std::string screen_text();
// setup's console the same way.
std::string console_text();

// Whether a snapshot path names a text snapshot (FILE.txt) rather than a picture.
bool is_text_snapshot(const std::string& path);
// Writes text to path whole; an error line or "".
std::string write_text_file(const std::string& path, const std::string& text);

}  // namespace host
