/*
 * Turns the emulated screens into UTF-8 text and writes text to files. The graphics screen is read
 * cell by cell from the text shadow: screen_row_text builds a span of one row and screen_text
 * joins all rows, while console_text converts the console's rows whole. whole_chars and row_at_y
 * fit column spans to characters and pixel positions to rows.
 */
#include "host/screen_text.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/encoding.h"
#include "pc/console_text.h"
#include "pc/text_shadow.h"

namespace host {

// Both columns must already be valid, since they index the rows unchecked. With a lead in column 4
// and its trail in 5, a start at 5 moves back to 4 and an end at 4 moves on to 5.
void whole_chars(int r0, int& c0, int r1, int& c1) {
    if (pc::shadow_row(uint16_t(r0))[size_t(c0)].kind == pc::ShadowCell::TRAIL && c0 > 0) --c0;
    if (pc::shadow_row(uint16_t(r1))[size_t(c1)].kind == pc::ShadowCell::LEAD && c1 + 1 < pc::SHADOW_COLUMNS) ++c1;
}

int row_at_y(int y) {
    int r = 0;
    while (r + 1 < pc::shadow_rows() && pc::shadow_row_top(uint16_t(r + 1)) <= y) ++r;
    return r;
}

std::string cut_trailing_blanks(std::string line) {
    // For a line of blanks only, the search gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string screen_row_text(int r, int c0, int c1) {
    if (r < 0 || r >= pc::shadow_rows()) return {};
    const pc::ShadowRow row = pc::shadow_row(uint16_t(r));
    std::string out;
    for (int c = std::max(c0, 0); c <= c1 && c < pc::SHADOW_COLUMNS; ++c) {
        const pc::ShadowCell& cell = row[size_t(c)];
        switch (cell.kind) {
            case pc::ShadowCell::EMPTY: out += ' '; break;
            case pc::ShadowCell::ASCII: out += ascii_font_to_utf8(cell.byte); break;
            case pc::ShadowCell::LEAD:
                if (c + 1 > c1) break;  // its other half is outside
                out += gb2312_to_utf8(std::string{char(cell.byte), char(row[size_t(c + 1)].byte)});
                // The trail went out with its lead, so the loop must not visit it again.
                ++c;
                break;
            case pc::ShadowCell::TRAIL: break;  // its lead is outside
        }
    }
    return out;
}

std::string screen_text() {
    std::string out;
    for (int r = 0; r < pc::shadow_rows(); ++r) out += cut_trailing_blanks(screen_row_text(r, 0, pc::SHADOW_COLUMNS - 1)) + "\n";
    return out;
}

std::string console_text() {
    std::string out;
    for (int r = 0; r < pc::CONSOLE_ROWS; ++r) out += cut_trailing_blanks(gb2312_to_utf8(pc::console_text_row(r))) + "\n";
    return out;
}

bool is_text_snapshot(const std::string& path) {
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".txt") == 0;
}

std::string write_text_file(const std::string& path, const std::string& text) {
    // A scratch file beside it, renamed over it once complete: a reader never sees half.
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return "cannot write " + path + ": " + std::strerror(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may fail to reach the file only at fclose, so its result counts too.
    const int closed = std::fclose(f);
    if (!written || closed != 0) {
        const std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        return "cannot write " + path + ": " + why;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        // Taken before remove, which can change errno.
        const std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        return "cannot write " + path + ": " + why;
    }
    return "";
}

}  // namespace host
