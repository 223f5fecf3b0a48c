// What the DOS console shows, as text: every byte written to it in a grid of
// 80 columns by 25 rows, as the screen of a DOS console keeps it, so that a host
// without a screen (a pipe, a headless run) can still give the screen as text.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

constexpr int CONSOLE_COLUMNS = 80;
constexpr int CONSOLE_ROWS = 25;

// Row r (< CONSOLE_ROWS) as the bytes in its columns, blanks as spaces: GB2312
// as written, a double-byte character in two columns.
std::string console_text_row(int r);

}  // namespace pc
