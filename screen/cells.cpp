// The cell map and the painting of cells from it.
#include "screen/cells.h"

#include <cstring>
#include <utility>

#include "pc/pc.h"
#include "screen/dots.h"
#include "screen/glyphs.h"
#include "screen/planes.h"

uint16_t g_screen_rows = 22;
uint16_t g_screen_cols = 78;
int16_t g_popup_shift = 0;
CellMap g_cell_map{};

namespace {

// Visits the cells of a rectangle that lie inside the map; unclamped operations
// may be asked for more than exists and simply skip the rest.
template <class F>
void for_cells(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, F f) {
    if (c1 >= MAP_COLUMNS) c1 = MAP_COLUMNS - 1;
    if (r1 >= MAP_ROWS) r1 = MAP_ROWS - 1;
    for (uint16_t r = r0; r <= r1; ++r)
        for (uint16_t c = c0; c <= c1; ++c) f(map_cell(c, r));
}

struct Parts {
    bool background, frame, bottom, top_left, character;
};

constexpr Parts ALL_PARTS{true, true, true, true, true};

[[gnu::always_inline]] inline PixelPos pixel_of(uint16_t col, uint16_t row) {
    // 16-bit arithmetic: positions left of or above the map wrap as they would on the PC.
    const uint16_t r = g_screen_rows;
    const uint16_t x = uint16_t(CELL_WIDTH * col);
    const uint16_t s = uint16_t(g_popup_shift);
    uint16_t px = x, py;
    if (row == 0) {
        py = 1;
    } else if (uint32_t(row) + 2 <= r) {  // body: 1 .. R - 2
        px = uint16_t(x + s);
        py = uint16_t(CELL_HEIGHT * row + 3 + s);
    } else if (uint32_t(row) + 1 == r) {
        py = uint16_t(CELL_HEIGHT * row + 6);
    } else {
        py = uint16_t(CELL_HEIGHT * row + 9);
    }
    return {int16_t(px), int16_t(py)};
}

inline void set_cell_char(ScreenCell& cell, uint8_t byte, uint16_t attr, int16_t colour) {
    cell.ch = byte;
    cell.attr = uint16_t(attr & 15);
    cell.char_colour = uint16_t(colour & 15);
}

// Paints `stored`, the map's cell at (col, row). The drawing never writes the
// map, so a copy read once serves. Inline, so that a whole cell's painting
// (every character written) is one copy with no part to test.
[[gnu::always_inline]] inline void paint_cell_as(const ScreenCell& stored, uint16_t col, uint16_t row, Parts p) {
    ScreenCell cell;
    std::memcpy(&cell, &stored, sizeof cell);  // one load; GCC copies the bit-fields one by one
    PixelPos at = pixel_of(col, row);
    const int16_t x = at.x, y = at.y;
    const int16_t x7 = int16_t(x + CELL_WIDTH - 1), y17 = int16_t(y + CELL_HEIGHT - 1);

    // Painted with its background, the cell is the shadow's whole: everything below
    // is drawn inside it, and only what ends in it (a glyph or none) is reported.
    const bool whole = p.background;
    auto h = [whole](int16_t x1, int16_t x2, int16_t yy, int16_t style, int16_t c) {
        whole ? hline_dots(x1, x2, yy, style, c) : hline(x1, x2, yy, style, c);
    };
    auto v = [whole](int16_t xx, int16_t y1, int16_t y2, int16_t style, int16_t c) {
        whole ? vline_dots(xx, y1, y2, style, c) : vline(xx, y1, y2, style, c);
    };
    if (whole) fill_rect_dots(x, y, x7, y17, cell.bg_pattern, cell.bg_colour);
    if (p.frame) {
        const int16_t f = cell.frame_style, fc = cell.frame_colour, in = int16_t(f / 5);
        if (cell.edge_top) h(x, x7, y, f, fc);
        if (cell.edge_bottom) h(x, x7, int16_t(y17 - in), f, fc);
        if (cell.edge_left) v(x, y, y17, f, fc);
        if (cell.edge_right) v(int16_t(x7 - in), y, y17, f, fc);
    }
    if (p.bottom && cell.bottom_style)
        h(x, x7, int16_t(y17 - cell.bottom_style / 5), cell.bottom_style, cell.bottom_colour);
    if (p.top_left) {
        if (cell.top_style) h(x, x7, y, cell.top_style, cell.top_colour);
        if (cell.left_style) v(x, y, y17, cell.left_style, cell.left_colour);
    }
    // No glyph after all: the cell is empty.
    auto no_glyph = [&] {
        if (whole) pc::shadow_fill(x, y, x7, y17);
    };
    if (!p.character) return no_glyph();

    const bool inverse = cell.attr & ATTR_INVERSE;
    const int16_t colour = cell.char_colour;
    const int16_t glyph_colour = inverse ? int16_t(15 - colour) : colour;
    if (cell.attr & ATTR_TRAIL) {
        // A trail cell in column 0 has no lead to its left: a broken pair, no glyph.
        if (col == 0) return no_glyph();
        const uint8_t lead = map_cell(uint16_t(col - 1), row).ch;
        // The glyph that follows stands in the shadow for what this paints over.
        if (inverse) fill_rect_dots(int16_t(x - CELL_WIDTH), y, x7, y17, 1, colour);
        // Whatever the two bytes are, the font source answers for their code, as
        // it does for text drawn straight onto the screen.
        draw_hanzi_glyph(int16_t(x - CELL_WIDTH), int16_t(y + 1), uint16_t(lead << 8 | cell.ch), glyph_colour);
        return;
    }
    if ((cell.attr & ATTR_LEAD) || cell.ch == 0) return no_glyph();
    if (inverse) fill_rect_dots(x, y, x7, y17, 1, colour);
    draw_ascii_glyph(x, int16_t(y + 1), cell.ch, glyph_colour);
}

[[gnu::always_inline]] inline void paint_cell(uint16_t col, uint16_t row, Parts p) {
    if (in_cell_map(col, row)) paint_cell_as(map_cell(col, row), col, row, p);
}

[[gnu::noinline]] void paint_cell_parts(uint16_t col, uint16_t row, Parts p) { paint_cell(col, row, p); }

void paint_rect(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, Parts p) {
    for (uint16_t r = r0; r <= r1 && r < MAP_ROWS; ++r) {
        if (c1 < c0) continue;
        for (uint16_t c = c0; c <= c1 && c < MAP_COLUMNS; ++c) paint_cell_parts(c, r, p);
        // Complete a character cut by the right edge.
        if (c1 < MAP_COLUMNS - 1 && (map_cell(c1, r).attr & ATTR_LEAD)) paint_cell_parts(uint16_t(c1 + 1), r, p);
    }
}

}  // namespace

PixelPos cell_pixel(uint16_t col, uint16_t row) { return pixel_of(col, row); }

void text_to_pixel(int16_t& col_x, int16_t& row_y) {
    PixelPos p = cell_pixel(uint16_t(col_x), uint16_t(row_y));
    col_x = p.x;
    row_y = p.y;
}

void set_screen_rows(uint16_t rows) {
    g_screen_rows = rows;
    // The pop-up shift moves glyphs by less than a cell, so the rows unshifted serve.
    int16_t tops[MAP_ROWS];
    const int16_t saved_shift = g_popup_shift;
    g_popup_shift = 0;
    const uint16_t n = rows < MAP_ROWS ? uint16_t(rows + 1) : MAP_ROWS;
    for (uint16_t r = 0; r < n; ++r) tops[r] = pixel_of(0, r).y;
    g_popup_shift = saved_shift;
    pc::shadow_text_layout(CELL_HEIGHT, tops, n);
}

void set_popup_shift(int16_t n) { g_popup_shift = n; }
void clear_popup_shift() { g_popup_shift = 0; }

int16_t normalize_rect(uint16_t& c0, uint16_t& r0, uint16_t& c1, uint16_t& r1) {
    clamp_corner(c0, r0);
    clamp_corner(c1, r1);
    if (c1 < c0) std::swap(c0, c1);
    if (r1 < r0) std::swap(r0, r1);
    return 0;
}

void clear_cell_attrs(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t background, int16_t frame,
                      int16_t bottom, int16_t top_left, int16_t character) {
    normalize_rect(c0, r0, c1, r1);
    for_cells(c0, r0, c1, r1, [&](ScreenCell& cell) {
        if (background) {
            cell.bg_pattern = 0;
            cell.bg_colour = 0;
        }
        if (frame) {
            cell.frame_style = 0;
            cell.frame_colour = 0;
            cell.edge_top = cell.edge_bottom = cell.edge_left = cell.edge_right = 0;
        }
        if (bottom) {
            cell.bottom_style = 0;
            cell.bottom_colour = 0;
        }
        if (top_left) {
            cell.top_style = 0;
            cell.top_colour = 0;
            cell.left_style = 0;
            cell.left_colour = 0;
        }
        if (character) {
            cell.ch = 0;
            cell.attr = 0;
            cell.char_colour = 0;
        }
    });
}

void set_cell_background(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t pattern, int16_t colour) {
    for_cells(c0, r0, c1, r1, [&](ScreenCell& cell) {
        cell.bg_pattern = uint16_t(pattern & 7);
        cell.bg_colour = uint16_t(colour & 15);
    });
}

void set_cell_colours(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t pattern, int16_t colour) {
    normalize_rect(c0, r0, c1, r1);
    set_cell_background(c0, r0, c1, r1, pattern, colour);
    redraw_rect(c0, r0, c1, r1);
}

void store_cell_char(uint16_t col, uint16_t row, uint8_t byte, uint16_t attr, int16_t colour) {
    if (in_cell_map(col, row)) set_cell_char(map_cell(col, row), byte, attr, colour);
}

int16_t store_cell_text(uint16_t col, uint16_t row, const char* text, uint16_t attr, int16_t colour) {
    int16_t n = 0;
    for (; text[n]; ++n) store_cell_char(uint16_t(col + n), row, uint8_t(text[n]), attr, colour);
    return n;
}

uint16_t get_cell_info(uint16_t col, uint16_t row) {
    if (!in_cell_map(col, row)) return 0;
    const ScreenCell& cell = map_cell(col, row);
    return uint16_t(cell.ch << 8 | cell.char_colour << 4 | cell.attr);
}

void redraw_cell(uint16_t col, uint16_t row) { paint_cell(col, row, ALL_PARTS); }

void store_and_redraw_cell(uint16_t col, uint16_t row, uint8_t byte, uint16_t attr, int16_t colour) {
    if (!in_cell_map(col, row)) return;  // neither stored nor painted
    ScreenCell& cell = map_cell(col, row);
    set_cell_char(cell, byte, attr, colour);
    paint_cell_as(cell, col, row, ALL_PARTS);
}

void redraw_cell_parts(uint16_t col, uint16_t row, int16_t background, int16_t frame, int16_t bottom,
                       int16_t top_left, int16_t character) {
    paint_cell_parts(col, row, {background != 0, frame != 0, bottom != 0, top_left != 0, character != 0});
}

void redraw_rect(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1) {
    paint_rect(c0, r0, c1, r1, ALL_PARTS);
}

void redraw_rect_parts(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t background, int16_t frame,
                       int16_t bottom, int16_t top_left, int16_t character) {
    paint_rect(c0, r0, c1, r1, {background != 0, frame != 0, bottom != 0, top_left != 0, character != 0});
}
