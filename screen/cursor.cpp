// The XOR text cursor and character writing through the cell map.
#include "screen/cursor.h"

#include <algorithm>

#include "pc/pc.h"
#include "screen/cells.h"
#include "screen/planes.h"
#include "screen/text.h"

uint16_t g_cursor_col = 0;
uint16_t g_cursor_row = 0;
int16_t g_cursor_shown = 0;

namespace {

// Columns the cursor block covers at (col, row), from the flags of that cell now.
struct Span {
    int first, last;
};
Span cursor_span(uint16_t col, uint16_t row) {
    const uint16_t attr = in_cell_map(col, row) ? map_cell(col, row).attr : 0;
    if (attr & ATTR_LEAD) return {col, col + 1};
    if (attr & ATTR_TRAIL) return {col - 1, col};
    return {col, col};
}

}  // namespace

void toggle_cursor(uint16_t col, uint16_t row) {
    if (!in_cell_map(col, row)) return;
    const Span s = cursor_span(col, row);
    const PixelPos p = cell_pixel(col, row);
    // Kept on the screen; the same block is inverted every time, so it still undoes itself.
    const int x0 = std::max(0, p.x + 8 * (s.first - col));
    const int x1 = std::min(639, p.x + 8 * (s.last - col) + 7);
    if (x0 > x1) return;
    xor_rect(int16_t(x0), p.y, int16_t(x1), int16_t(p.y + 17));
    // The block the cursor covers, on or off: the host's input method shows its
    // candidates there (hide_cursor takes it away).
    pc::set_caret(int16_t(x0), p.y, int16_t(x1), int16_t(p.y + 17));
}

void move_cursor(uint16_t col, uint16_t row) {
    if (g_cursor_shown) toggle_cursor(g_cursor_col, g_cursor_row);
    g_cursor_col = col;
    g_cursor_row = row;
    if (g_cursor_shown) toggle_cursor(g_cursor_col, g_cursor_row);
}

void show_cursor() {
    if (!g_cursor_shown) toggle_cursor(g_cursor_col, g_cursor_row);
    g_cursor_shown = 1;
}

void hide_cursor() {
    if (g_cursor_shown) toggle_cursor(g_cursor_col, g_cursor_row);
    g_cursor_shown = 0;
    pc::hide_caret();
}

void cursor_off_for_repaint() {
    if (g_cursor_shown) toggle_cursor(g_cursor_col, g_cursor_row);
}

void cursor_on_after_repaint() {
    if (g_cursor_shown) toggle_cursor(g_cursor_col, g_cursor_row);
}

void put_char(uint16_t col, uint16_t row, uint8_t byte, uint16_t attr, int16_t colour) {
    clamp_corner(col, row);
    const bool trail = g_lead_pending;
    if (trail) {
        attr |= ATTR_TRAIL;
    } else {
        g_lead_pending = is_gb_byte(byte) ? 1 : 0;
        if (g_lead_pending) attr |= ATTR_LEAD;
    }
    // The repaint touches this cell, and the one to its left for a trail byte. The
    // cursor comes off whenever its block overlaps that, or its own cell changes
    // shape, so that the XOR never lands on repainted pixels.
    bool guard = false;
    if (g_cursor_shown && g_cursor_row == row) {
        const Span s = cursor_span(g_cursor_col, g_cursor_row);
        const int first = trail ? col - 1 : col;
        guard = s.first <= col && s.last >= first;
    }
    if (guard) toggle_cursor(g_cursor_col, g_cursor_row);
    store_and_redraw_cell(col, row, byte, attr, colour);
    if (trail) g_lead_pending = 0;
    if (guard) toggle_cursor(g_cursor_col, g_cursor_row);
}

void put_string(uint16_t col, uint16_t row, const char* text, uint16_t attr, int16_t colour) {
    for (const char* t = text; *t; ++t, ++col) put_char(col, row, uint8_t(*t), attr, colour);
}

int16_t put_text_rect(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, const char* text, int16_t length,
                      uint16_t attr, int16_t colour) {
    const bool was_shown = g_cursor_shown;
    if (was_shown) {
        toggle_cursor(g_cursor_col, g_cursor_row);
        g_cursor_shown = 0;
    }
    normalize_rect(c0, r0, c1, r1);
    const int cells = (c1 - c0 + 1) * (r1 - r0 + 1);
    const int limit = std::max(0, std::min<int>(cells, length));
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    g_lead_pending = 0;
    int i = 0;
    for (uint16_t row = r0; row <= r1; ++row) {
        uint16_t col = c0;
        // Whatever byte follows a lead is its trail. Only the length limit can cut a
        // pair; the lead would then be half a character, so its cell becomes a space.
        auto drop_dangling_lead = [&] {
            if (!g_lead_pending) return;
            g_lead_pending = 0;
            put_char(uint16_t(col - 1), row, ' ', attr, colour);
        };
        while (col <= c1) {
            if (i >= limit) {
                drop_dangling_lead();
                g_lead_pending = 0;
                put_char(col, row, ' ', attr, colour);
                ++i;
                ++col;
                continue;
            }
            const uint8_t b = t[i];
            if (b == 0x0A) {
                put_char(col, row, 0x19, attr, colour);
                ++i;
                break;
            }
            if (col == c1 && is_gb_byte(b) && !g_lead_pending) {
                put_char(col, row, ' ', attr, colour);
                ++col;
                continue;
            }
            put_char(col, row, b, attr, colour);
            ++i;
            ++col;
        }
    }
    g_lead_pending = 0;
    if (was_shown) {
        g_cursor_shown = 1;
        toggle_cursor(g_cursor_col, g_cursor_row);
    }
    return 1;
}

void store_text_rect(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, const char* text, uint16_t attr,
                     int16_t colour) {
    normalize_rect(c0, r0, c1, r1);
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    const uint16_t a = uint16_t(attr & 3);
    bool pair = false;
    size_t j = 0;
    for (uint16_t row = r0; row <= r1; ++row) {
        for (uint16_t col = c0; col <= c1; ++col) {
            const uint8_t b = t[j];
            if (pair && !is_gb_byte(b)) {
                // The lead (always just left, in this row) has no trail: a space instead.
                store_cell_char(uint16_t(col - 1), row, ' ', a, colour);
                pair = false;
            }
            if (b == 0) {
                store_cell_char(col, row, ' ', a, colour);
            } else if (!is_gb_byte(b)) {
                store_cell_char(col, row, b, a, colour);
                ++j;
            } else if (!pair && col == c1) {
                store_cell_char(col, row, ' ', a, colour);
            } else if (!pair) {
                store_cell_char(col, row, b, uint16_t(a | ATTR_LEAD), colour);
                pair = true;
                ++j;
            } else {
                store_cell_char(col, row, b, uint16_t(a | ATTR_TRAIL), colour);
                pair = false;
                ++j;
            }
        }
    }
}
