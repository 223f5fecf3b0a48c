/*
 * Keeps console output as a grid of characters that console_text_row reads back. Bytes from
 * console_write move one shared cursor, which is back inside the grid after each byte, so the
 * stores need no bounds check.
 */
#include "pc/console_text.h"

#include <array>
#include <cstring>

#include "pc/detail.h"

namespace pc {

namespace {

struct Grid {
    std::array<std::array<uint8_t, CONSOLE_COLUMNS>, CONSOLE_ROWS> rows;
    int row = 0, col = 0;
};
Grid s_grid;

void blank() {
    for (auto& r : s_grid.rows) r.fill(' ');
    s_grid.row = s_grid.col = 0;
}

// The cursor to the next row; from the last one the text moves up.
void new_line() {
    s_grid.col = 0;
    if (++s_grid.row < CONSOLE_ROWS) return;
    // Runs from the top down, so each row is copied before it is overwritten.
    for (int r = 1; r < CONSOLE_ROWS; ++r) s_grid.rows[size_t(r - 1)] = s_grid.rows[size_t(r)];
    s_grid.rows[CONSOLE_ROWS - 1].fill(' ');
    s_grid.row = CONSOLE_ROWS - 1;
}

}  // namespace

void detail::console_text_write(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        switch (b) {
            case '\n': new_line(); break;  // line ends on this console are LF alone
            case '\r': s_grid.col = 0; break;
            case '\b':
                if (s_grid.col > 0) --s_grid.col;
                break;
            case '\a': break;
            case '\t':
                // Blanks at least one cell, so a tab at column 0 runs on to 8, as does one at
                // column 5.
                do {
                    s_grid.rows[size_t(s_grid.row)][size_t(s_grid.col++)] = ' ';
                } while (s_grid.col % 8 && s_grid.col < CONSOLE_COLUMNS);
                if (s_grid.col == CONSOLE_COLUMNS) new_line();
                break;
            default:
                s_grid.rows[size_t(s_grid.row)][size_t(s_grid.col)] = b;
                // Wraps as soon as the row is full, so a line feed straight after the last column
                // leaves an empty row.
                if (++s_grid.col == CONSOLE_COLUMNS) new_line();
        }
    }
}

void detail::console_text_clear() { blank(); }

std::string console_text_row(int r) {
    if (r < 0 || r >= CONSOLE_ROWS) return {};
    const auto& row = s_grid.rows[size_t(r)];
    return std::string(row.begin(), row.end());
}

}  // namespace pc
