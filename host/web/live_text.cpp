/*
 * Compares the screen's text with what it was at the last call and returns what is to be said.
 * live_lines handles the focus found by focus_rows first, then compares every row with its copy in
 * s_rows. The remembered state moves on with each call, so a change is reported once, and
 * reset_live_lines empties it.
 */
#include "host/web/live_text.h"

#include <array>
#include <cstdint>

#include "host/screen_text.h"
#include "pc/caret.h"
#include "pc/text_shadow.h"

namespace host::web {

namespace {

// A row's characters as the eye reads them, colours aside.
using RowChars = std::array<uint16_t, pc::SHADOW_COLUMNS>;
// Rows added by a resize are all zeros, so on a first call every cell with a nonzero value counts
// as changed.
std::vector<RowChars> s_rows;
std::vector<int> s_focus_rows;
bool s_focus_caret = false;  // the focus is the text cursor's line, not a highlight
std::string s_focus;
int s_caret_column = -1;  // where the text cursor stood, -1 hidden

RowChars chars_of(int r) {
    RowChars out{};
    const pc::ShadowRow row = pc::shadow_row(uint16_t(r));
    // The kind is part of the value, so a cell that keeps its byte but changes its kind counts as
    // changed.
    for (size_t c = 0; c < row.size(); ++c) out[c] = uint16_t(row[c].kind << 8 | row[c].byte);
    return out;
}

// Blanks at the ends dropped, those between run together.
std::string spoken(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += ch;
    }
    // The loop lets no two blanks follow each other, so one at most is left here: "  OK   Cancel "
    // becomes "OK Cancel".
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Exactly one row while the caret is shown, which live_lines relies on when it reads focus[0];
// otherwise each row with an inverted cell, perhaps none.
std::vector<int> focus_rows(int rows) {
    const pc::Caret caret = pc::caret();
    if (caret.shown) return {row_at_y((caret.y0 + caret.y1) / 2)};
    std::vector<int> out;
    for (int r = 0; r < rows; ++r) {
        const pc::ShadowRow row = pc::shadow_row(uint16_t(r));
        for (const pc::ShadowCell& cell : row)
            if (cell.kind != pc::ShadowCell::EMPTY && cell.inverted) {
                out.push_back(r);
                break;
            }
    }
    return out;
}

}  // namespace

std::vector<std::string> live_lines() {
    const int rows = pc::shadow_rows();
    s_rows.resize(size_t(rows));
    const std::vector<int> focus = focus_rows(rows);
    const bool caret = pc::caret().shown;
    std::string focus_text;
    for (int r : focus) {
        const std::string line = spoken(screen_row_text(r, 0, pc::SHADOW_COLUMNS - 1));
        if (!line.empty()) focus_text += (focus_text.empty() ? "" : "\n") + line;
    }
    std::vector<std::string> lines;
    // The editor opening on the highlighted line says it again, as the editor's.
    const int caret_column = caret ? pc::caret().x0 / pc::SHADOW_CELL_WIDTH : -1;
    // The rows are compared as well as the text, so a highlight moving to a line with the same
    // words is still said.
    if (focus != s_focus_rows || caret != s_focus_caret || focus_text != s_focus) {
        if (!focus_text.empty()) lines.push_back(focus_text);
        s_focus_rows = focus;
        s_focus_caret = caret;
        s_focus = focus_text;
    } else if (caret && caret_column != s_caret_column && caret_column >= 0 && caret_column < pc::SHADOW_COLUMNS) {
        // The cursor moved along a line that stayed: the character it is on now.
        int c0 = caret_column, c1 = caret_column;
        // Both ends start on the cursor's cell and are widened to the whole character if it is a
        // double-byte one.
        whole_chars(focus[0], c0, focus[0], c1);
        const std::string ch = spoken(screen_row_text(focus[0], c0, c1));
        if (!ch.empty()) lines.push_back(ch);
    }
    s_caret_column = caret_column;
    for (int r = 0; r < rows; ++r) {
        const RowChars now = chars_of(r);
        RowChars& was = s_rows[size_t(r)];
        // Narrowed from both ends to the first and last changed columns: changes at 10 and 14 give
        // 10 to 14, with the unchanged cells between. An unchanged row ends with c0 past c1.
        int c0 = 0, c1 = pc::SHADOW_COLUMNS - 1;
        while (c0 <= c1 && now[size_t(c0)] == was[size_t(c0)]) ++c0;
        while (c1 >= c0 && now[size_t(c1)] == was[size_t(c1)]) --c1;
        // Stored before the focus rows are skipped, or their changes would be said again once the
        // focus had left them.
        was = now;
        if (c0 > c1) continue;
        bool in_focus = false;
        for (int f : focus) in_focus = in_focus || f == r;
        if (in_focus) continue;
        // Widened only after the comparison, as a change may touch just one half of a double-byte
        // character.
        whole_chars(r, c0, r, c1);
        const std::string line = spoken(screen_row_text(r, c0, c1));
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

void reset_live_lines() {
    s_rows.clear();
    s_focus_rows.clear();
    s_focus_caret = false;
    s_focus.clear();
    s_caret_column = -1;
}

}  // namespace host::web
