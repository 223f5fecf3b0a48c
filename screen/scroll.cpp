// Scrolling, erasing and recolouring text rectangles through the map.
#include "screen/scroll.h"

#include "screen/cells.h"
#include "screen/cursor.h"

namespace {

// Clamp, take the cursor off, change the map, repaint, put the cursor back in
// the shape of the cell now under it.
template <class F>
void change_and_repaint(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, F change) {
    // Adjusts the corners in place, so change and redraw_rect work on the same rectangle.
    normalize_rect(c0, r0, c1, r1);
    cursor_off_for_repaint();
    change(c0, r0, c1, r1);
    redraw_rect(c0, r0, c1, r1);
    cursor_on_after_repaint();
}

void copy_text(const ScreenCell& from, ScreenCell& to) {
    to.ch = from.ch;
    to.attr = from.attr;
    to.char_colour = from.char_colour;
}

// Copies the text of row `from` into row `to`, columns c0..c1, inside the map.
void copy_row_text(uint16_t c0, uint16_t c1, uint16_t from, uint16_t to) {
    // The row shifts do not clamp their corners, so rows outside the map are skipped here and
    // columns stop at its right edge.
    if (from >= MAP_ROWS || to >= MAP_ROWS) return;
    for (uint16_t c = c0; c <= c1 && c < MAP_COLUMNS; ++c) copy_text(map_cell(c, from), map_cell(c, to));
}

void blank_row(uint16_t c0, uint16_t c1, uint16_t row) {
    for (uint16_t c = c0; c <= c1; ++c) store_cell_char(c, row, ' ', 0, 0);
}

}  // namespace

void shift_rows_up(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1) {
    // Top to bottom, so each row is read before it is overwritten; the other order would spread
    // the bottom row over the whole rectangle. Only the three text fields move. The 32-bit counter
    // cannot wrap when r1 is 65535.
    for (uint32_t r = uint32_t(r0) + 1; r <= r1; ++r) copy_row_text(c0, c1, uint16_t(r), uint16_t(r - 1));
}

void shift_rows_down(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1) {
    // Bottom to top, again to read each row before it is overwritten. The signed counter lets the
    // loop end at -1 when r0 is 0.
    for (int32_t r = int32_t(r1) - 1; r >= int32_t(r0); --r) copy_row_text(c0, c1, uint16_t(r), uint16_t(r + 1));
}

// value packs both settings: bits 4-7 the colour, bits 0-1 the attribute. Colour 14 with attribute
// 2 arrives as E2h, giving (E2h >> 4) & 15 = 14 and E2h & 3 = 2. Attribute bits above the low two
// are kept.
void set_char_attrs(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t value, int16_t which) {
    for (uint16_t r = r0; r <= r1 && r < MAP_ROWS; ++r) {
        for (uint16_t c = c0; c <= c1 && c < MAP_COLUMNS; ++c) {
            ScreenCell& cell = map_cell(c, r);
            if (which & SET_COLOUR) cell.char_colour = uint16_t((value >> 4) & 15);
            if (which & SET_ATTR_BITS) cell.attr = uint16_t((cell.attr & ~3u) | (value & 3));
        }
    }
}

void scroll_up(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1) {
    change_and_repaint(c0, r0, c1, r1, [](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        shift_rows_up(a, b, c, d);
        // Blanked after the shift, or the bottom row's text would be lost before it moved up. In a
        // one-row rectangle nothing shifts and the row is just cleared.
        blank_row(a, c, d);
    });
}

void scroll_down(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1) {
    change_and_repaint(c0, r0, c1, r1, [](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        shift_rows_down(a, b, c, d);
        blank_row(a, c, b);
    });
}

void clear_text_rect(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1) {
    change_and_repaint(c0, r0, c1, r1, [](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        clear_cell_attrs(a, b, c, d, 0, 0, 0, 0, 1);
    });
}

void set_text_attr_colour(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, uint16_t attr, int16_t colour) {
    const int16_t value = int16_t(((colour * 16) & 0xF0) + (attr & 3));
    change_and_repaint(c0, r0, c1, r1, [value](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        set_char_attrs(a, b, c, d, value, SET_ATTR_BITS | SET_COLOUR);
    });
}

void set_text_attr(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, uint16_t attr) {
    const int16_t value = int16_t(attr & 3);
    change_and_repaint(c0, r0, c1, r1, [value](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        set_char_attrs(a, b, c, d, value, SET_ATTR_BITS);
    });
}

void set_text_colour(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t colour) {
    // Needs no mask: set_char_attrs keeps four bits, so colour 17 becomes 272 and is stored as 1.
    const int16_t value = int16_t(colour * 16);
    change_and_repaint(c0, r0, c1, r1, [value](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        set_char_attrs(a, b, c, d, value, SET_COLOUR);
    });
}

void clear_decorations() {
    const uint16_t last = g_screen_rows;
    cursor_off_for_repaint();
    // The flags are the reverse of those in clear_text_rect: the first four set, the last clear.
    clear_cell_attrs(0, 0, MAP_COLUMNS - 1, uint16_t(last - 1), 1, 1, 1, 1, 0);
    redraw_rect(0, 0, MAP_COLUMNS - 1, last);
    cursor_on_after_repaint();
}
