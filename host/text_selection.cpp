/*
 * Maps mouse points to text cells and keeps one selection, which can be read out as text or
 * inverted in a copy of the picture. selection_drag finds the cell with cell_at and updates s_sel,
 * the state the other functions read. with_selection and selection_text both take their range from
 * ordered, so the cells inverted are the cells copied.
 */
#include "host/text_selection.h"

#include <algorithm>

#include "host/screen_text.h"
#include "pc/text_shadow.h"
#include "pc/vga.h"

namespace host {

namespace {

struct Cell {
    int row = 0, col = 0;
    bool operator<(const Cell& o) const { return row != o.row ? row < o.row : col < o.col; }
    bool operator==(const Cell& o) const { return row == o.row && col == o.col; }
};

struct Selection {
    bool shown = false;     // something is selected
    bool dragging = false;  // the button is down
    // The anchor stays where the button went down and the end follows the pointer, so the end may
    // come before the anchor.
    Cell anchor, end;
};
Selection s_sel;

// The text cell under a point of the frame; false off the screen.
bool cell_at(const FrameRect& f, long x, long y, int screen_height, Cell& out) {
    const int rows = pc::shadow_rows();
    if (rows <= 0 || screen_height <= 0 || f.w <= 0 || f.h <= 0) return false;
    const long ox = x - f.x, oy = y - f.y;
    // Tested before the divisions, which round toward zero: a point just left of the frame would
    // otherwise land in column 0.
    if (ox < 0 || oy < 0 || ox >= f.w || oy >= f.h) return false;
    const int px = int(ox * pc::SCREEN_WIDTH / f.w), py = int(oy * screen_height / f.h);
    out = {row_at_y(py), std::clamp(px / pc::SHADOW_CELL_WIDTH, 0, pc::SHADOW_COLUMNS - 1)};
    return true;
}

// The selection in reading order, widened to whole double-byte characters.
void ordered(Cell& from, Cell& to) {
    from = std::min(s_sel.anchor, s_sel.end);
    to = std::max(s_sel.anchor, s_sel.end);
    whole_chars(from.row, from.col, to.row, to.col);
}

}  // namespace

bool selection_drag(Drag what, const FrameRect& frame, long x, long y, int screen_height) {
    Cell at;
    const bool on_screen = cell_at(frame, x, y, screen_height, at);
    switch (what) {
        case Drag::PRESS: {
            // A press alone selects nothing, so the picture changes only if an older selection
            // goes away.
            const bool was = s_sel.shown;
            s_sel.shown = false;
            s_sel.dragging = on_screen;
            if (on_screen) s_sel.anchor = s_sel.end = at;
            return was;
        }
        case Drag::MOVE:
            if (!s_sel.dragging || !on_screen) return false;
            // The first move selects even within the pressed cell, as nothing is shown yet;
            // further moves in the same cell need no redraw.
            if (s_sel.shown && at == s_sel.end) return false;
            s_sel.end = at;
            s_sel.shown = true;
            return true;
        case Drag::RELEASE:
            if (!s_sel.dragging) return false;
            s_sel.dragging = false;
            if (on_screen && !(at == s_sel.end)) {
                s_sel.end = at;
                s_sel.shown = true;
                return true;
            }
            return false;
    }
    return false;
}

std::string selection_text() {
    if (!s_sel.shown) return screen_text();
    Cell from, to;
    ordered(from, to);
    std::string out;
    for (int r = from.row; r <= to.row; ++r) {
        // From (2, 70) to (4, 5): row 2 from column 70 on, row 3 whole, row 4 up to column 5.
        const std::string line = cut_trailing_blanks(
            screen_row_text(r, r == from.row ? from.col : 0, r == to.row ? to.col : pc::SHADOW_COLUMNS - 1));
        out += (r == from.row ? "" : "\n") + line;
    }
    return out;
}

const std::vector<uint8_t>& with_selection(const std::vector<uint8_t>& rgb, int screen_height) {
    if (!s_sel.shown) return rgb;  // every picture shown, most of them without a selection: no copy
    static std::vector<uint8_t> out;
    out = rgb;
    Cell from, to;
    ordered(from, to);
    const int h = pc::shadow_row_height();
    for (int r = from.row; r <= to.row; ++r) {
        const int c0 = r == from.row ? from.col : 0, c1 = r == to.row ? to.col : pc::SHADOW_COLUMNS - 1;
        const int top = pc::shadow_row_top(uint16_t(r));
        // A text row may reach past the picture's top or bottom; only its dots inside are
        // inverted.
        for (int y = std::max(top, 0); y < std::min(top + h, screen_height); ++y)
            for (size_t i = size_t(y * pc::SCREEN_WIDTH + c0 * pc::SHADOW_CELL_WIDTH) * 3;
                 i < size_t(y * pc::SCREEN_WIDTH + (c1 + 1) * pc::SHADOW_CELL_WIDTH) * 3; ++i)
                out[i] = uint8_t(255 - out[i]);
    }
    return out;
}

// This ends a drag too: moves are ignored until the next press.
void clear_selection() { s_sel = {}; }

}  // namespace host
