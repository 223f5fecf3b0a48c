// Ruling lines, frames, panels and the fixed furniture of the screen layout.
#include "screen/frames.h"

#include "screen/cells.h"
#include "screen/planes.h"

namespace {

// The heaviest style still one pixel thick: hline_dots and vline_dots double the line only for
// styles above 4.
constexpr int16_t SOLID = 4;

template <class F>
void for_clamped(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, F f) {
    // Both ends are inclusive and a reversed pair visits no cell, which is why the callers run
    // normalize_rect first.
    for (uint16_t r = r0; r <= r1; ++r)
        for (uint16_t c = c0; c <= c1; ++c) f(map_cell(c, r), c, r);
}

void set_top_line(uint16_t c, uint16_t r, int16_t style, int16_t colour) {
    ScreenCell& cell = map_cell(c, r);
    // Only the low three bits of the style and four of the colour are stored. hline and vline mask
    // the style the same way, so the recorded style matches the drawn one.
    cell.top_style = uint16_t(style & 7);
    cell.top_colour = uint16_t(colour & 15);
}

void set_left_line(uint16_t c, uint16_t r, int16_t style, int16_t colour) {
    ScreenCell& cell = map_cell(c, r);
    cell.left_style = uint16_t(style & 7);
    cell.left_colour = uint16_t(colour & 15);
}

// The outline of a block of cells, on its outermost pixels (out = 0) or one pixel
// outside it (out = 1, the corner pixels left out).
void outline(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour, int16_t out) {
    normalize_rect(c0, r0, c1, r1);
    const PixelPos p0 = cell_pixel(c0, r0), p1 = cell_pixel(c1, r1);
    // The last cell contributes 8 by 18 pixels. With p1 at (16, 40) the right edge is x = 23 and
    // the bottom edge y = 57. Styles above 4 put their second pixel right of or below these
    // positions.
    const int16_t right = int16_t(p1.x + 7), bottom = int16_t(p1.y + 17);
    hline(p0.x, right, int16_t(p0.y - out), style, colour);
    hline(p0.x, right, int16_t(bottom + out), style, colour);
    vline(int16_t(p0.x - out), p0.y, bottom, style, colour);
    vline(int16_t(right + out), p0.y, bottom, style, colour);
}

// A grey band across the screen for the whole of the given text rows, recorded as
// their background with every other field cleared.
void grey_rows(uint16_t r0, uint16_t r1, int16_t y0, int16_t y1) {
    fill_rect(0, y0, 639, y1, 1, 7);
    // Works on the full width of the map, not just g_screen_cols. The background is written after
    // the clear, so it stands whatever the clear resets.
    clear_cell_attrs(0, r0, MAP_COLUMNS - 1, r1, 1, 1, 1, 1, 1);
    set_cell_background(0, r0, MAP_COLUMNS - 1, r1, 1, 7);
}

// Bottom pixel row of the side bars and of the body border.
int16_t body_border_y() { return int16_t(CELL_HEIGHT * g_screen_rows - 15); }

}  // namespace

void draw_box_lines(uint16_t col, uint16_t row, int16_t length, int16_t style, int16_t colour, int16_t kind) {
    // A run of no cells is no line (and would otherwise record cells beside it).
    if (length < 1) return;
    const PixelPos p = cell_pixel(col, row);
    // Styles 5 to 7 are two pixels thick and grow right or down. Right and bottom lines therefore
    // start one pixel earlier: style 5 gives d = 1, so a right line takes the last two pixel
    // columns of the cell instead of spilling into the next.
    const int16_t d = int16_t(style / 5);
    const uint16_t n = uint16_t(length);
    switch (kind) {
        case BOX_LEFT:
            vline(p.x, p.y, int16_t(p.y + CELL_HEIGHT * length - 1), style, colour);
            // The end grid point is exclusive: row 5 with length 3 passes 5 and 8 and marks rows
            // 5, 6 and 7.
            record_grid_lines(col, row, col, uint16_t(row + n), style, colour);
            break;
        case BOX_RIGHT:
            vline(int16_t(p.x + CELL_WIDTH - 1 - d), p.y, int16_t(p.y + CELL_HEIGHT * length - 1), style, colour);
            record_grid_lines(uint16_t(col + 1), row, uint16_t(col + 1), uint16_t(row + n), style, colour);
            break;
        case BOX_TOP:
            hline(p.x, int16_t(p.x + CELL_WIDTH * length - 1), p.y, style, colour);
            record_grid_lines(col, row, uint16_t(col + n), row, style, colour);
            break;
        case BOX_BOTTOM:
            hline(p.x, int16_t(p.x + CELL_WIDTH * length - 1), int16_t(p.y + CELL_HEIGHT - 1 - d), style, colour);
            // Unlike record_grid_lines, this takes inclusive cell corners, hence the - 1.
            record_bottom_lines(col, row, uint16_t(col + n - 1), row, style, colour);
            break;
        default:
            break;
    }
}

void record_grid_lines(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour) {
    normalize_rect(c0, r0, c1, r1);
    if (c0 == c1 && r0 == r1) return;
    if (c0 == c1) {
        for (uint16_t r = r0; r < r1; ++r) set_left_line(c0, r, style, colour);
    } else if (r0 == r1) {
        for (uint16_t c = c0; c < c1; ++c) set_top_line(c, r0, style, colour);
    } else {
        // The far sides are stored in the cells just beyond the box. For (2, 3)-(5, 6), columns 2
        // to 4 get top lines in rows 3 and 6, and rows 3 to 5 get left lines in columns 2 and 5.
        for (uint16_t c = c0; c < c1; ++c) {
            set_top_line(c, r0, style, colour);
            set_top_line(c, r1, style, colour);
        }
        for (uint16_t r = r0; r < r1; ++r) {
            set_left_line(c0, r, style, colour);
            set_left_line(c1, r, style, colour);
        }
    }
}

void record_bottom_lines(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour) {
    normalize_rect(c0, r0, c1, r1);
    for_clamped(c0, r0, c1, r1, [&](ScreenCell& cell, uint16_t, uint16_t) {
        cell.bottom_style = uint16_t(style & 7);
        cell.bottom_colour = uint16_t(colour & 15);
    });
}

void record_frame(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour) {
    normalize_rect(c0, r0, c1, r1);
    for_clamped(c0, r0, c1, r1, [&](ScreenCell& cell, uint16_t c, uint16_t r) {
        const bool top = r == r0, bottom = r == r1, left = c == c0, right = c == c1;
        // Interior cells keep whatever frame data they had.
        if (!(top || bottom || left || right)) return;
        cell.frame_style = uint16_t(style & 7);
        cell.frame_colour = uint16_t(colour & 15);
        // Edge bits are only set here, so overlapping frames add up their edges in a shared cell,
        // while style and colour come from the last one recorded. A one-cell rectangle gets all
        // four edges.
        if (top) cell.edge_top = 1;
        if (bottom) cell.edge_bottom = 1;
        if (left) cell.edge_left = 1;
        if (right) cell.edge_right = 1;
    });
}

void draw_cell_outline(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour) {
    outline(c0, r0, c1, r1, style, colour, 0);
}

void draw_cell_outline_outside(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour) {
    outline(c0, r0, c1, r1, style, colour, 1);
}

// The span covers n + 1 cells before dx1 is added, so dx1 counts from the left edge of cell col +
// n + 1. For a panel over columns 5 to 7, draw_panel passes col 4 and n 3, and the line ends
// relative to cell 8.
void hline_cells(uint16_t col, uint16_t row, int16_t dx0, int16_t dx1, int16_t dy, int16_t n, int16_t colour) {
    const PixelPos p = cell_pixel(col, row);
    hline(int16_t(p.x + dx0), int16_t(p.x + CELL_WIDTH * (n + 1) + dx1), int16_t(p.y + dy), SOLID, colour);
}

void vline_cells(uint16_t col, uint16_t row, int16_t dx, int16_t dy0, int16_t dy1, int16_t n, int16_t colour) {
    const PixelPos p = cell_pixel(col, row);
    vline(int16_t(p.x + dx), int16_t(p.y + dy0), int16_t(p.y + CELL_HEIGHT * (n + 1) + dy1), SOLID, colour);
}

void fill_cells_px(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t dx0, int16_t dy0, int16_t dx1,
                   int16_t dy1, int16_t colour) {
    const PixelPos p0 = cell_pixel(c0, r0), p1 = cell_pixel(c1, r1);
    fill_rect(int16_t(p0.x + dx0), int16_t(p0.y + dy0), int16_t(p1.x + dx1), int16_t(p1.y + dy1), 1, colour);
}

void draw_panel(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t kind, int16_t colour) {
    normalize_rect(c0, r0, c1, r1);
    // Needs c0 and r0 of at least 1, since 0 - 1 wraps to 65535 in uint16_t.
    const uint16_t left = uint16_t(c0 - 1), above = uint16_t(r0 - 1), right = uint16_t(c1 + 1);
    // The fill also covers the text cells. The new background must be in the map before the redraw
    // loop, which then brings the cells back over the fill.
    fill_cells_px(left, above, right, r1, 6, 17, 1, 18, colour);
    set_cell_background(c0, r0, c1, r1, kind == 2 ? 0 : 1, colour);
    for (uint16_t r = r0; r <= r1; ++r)
        for (uint16_t c = c0; c <= c1; ++c) redraw_cell(c, r);
    if (kind != 2) return;
    const int16_t rows = int16_t(r1 - r0 + 1), cols = int16_t(c1 - c0 + 1);
    // White on the left and top, black on the right and bottom. The bevel comes after the cell
    // redraw and is not recorded, so a repaint from the map does not bring it back. The horizontal
    // lines come last and decide the top right corner, which is white.
    vline_cells(left, above, 6, 17, 0, rows, 15);
    vline_cells(right, above, 1, 17, 0, rows, 0);
    hline_cells(left, above, 6, 1, 17, cols, 15);
    hline_cells(left, r1, 6, 1, 18, cols, 0);
}

void draw_status_line(int16_t kind) {
    const uint16_t r = g_screen_rows;
    // All bands are measured from the top of row R - 1. Kind 3 also fills pixel row y + 18, which
    // kinds 1 and 2 leave untouched between them.
    const int16_t y = cell_pixel(0, uint16_t(r - 1)).y;
    switch (kind) {
        case 1: grey_rows(uint16_t(r - 1), uint16_t(r - 1), int16_t(y - 2), int16_t(y + 17)); break;
        case 2: grey_rows(r, r, int16_t(y + 19), int16_t(y + 39)); break;
        case 3: grey_rows(uint16_t(r - 1), r, int16_t(y - 2), int16_t(y + 39)); break;
        default: break;
    }
}

void draw_title_bar() { grey_rows(0, 0, 0, 19); }

void draw_left_bar() { fill_rect(0, 19, 6, body_border_y(), 1, 7); }
void draw_right_bar() { fill_rect(633, 19, 639, body_border_y(), 1, 7); }

void draw_screen_border() {
    // The body is columns 1 to g_screen_cols and rows 1 to R - 2. The border lies one pixel
    // outside it, so the black fill does not touch the lines.
    const PixelPos p1 = cell_pixel(1, 1), p2 = cell_pixel(g_screen_cols, uint16_t(g_screen_rows - 2));
    const int16_t left = int16_t(p1.x - 1), top = int16_t(p1.y - 1);
    const int16_t right = int16_t(p2.x + CELL_WIDTH), bottom = int16_t(p2.y + CELL_HEIGHT);
    vline(left, top, bottom, SOLID, 9);
    vline(right, top, bottom, SOLID, 9);
    hline(left, right, top, SOLID, 9);
    hline(left, right, bottom, SOLID, 9);
    fill_rect(p1.x, p1.y, int16_t(p2.x + CELL_WIDTH - 1), int16_t(p2.y + CELL_HEIGHT - 1), 1, 0);
}

void draw_popup_frame(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t) {
    const int16_t saved_shift = g_popup_shift;
    // Must precede the cell_pixel calls, and every way out must restore the saved value, or later
    // drawing would run with a shift of 0.
    g_popup_shift = 0;
    const PixelPos p0 = cell_pixel(c0, r0), p1 = cell_pixel(c1, r1);
    struct Ring {
        int16_t colour, inset;
    };
    constexpr Ring rings[3] = {{9, 0}, {15, 1}, {9, 2}};
    // Ring i runs from x0 + i to x1 + 13 - i and from y0 + i to y1 + 23 - i.
    auto left = [&](const Ring& g) { return int16_t(p0.x + g.inset); };
    auto right = [&](const Ring& g) { return int16_t(p1.x + 13 - g.inset); };
    auto top = [&](const Ring& g) { return int16_t(p0.y + g.inset); };
    auto bottom = [&](const Ring& g) { return int16_t(p1.y + 23 - g.inset); };
    for (const Ring& g : rings) hline(left(g), right(g), top(g), SOLID, g.colour);
    for (const Ring& g : rings) hline(left(g), right(g), bottom(g), SOLID, g.colour);
    for (const Ring& g : rings) vline(left(g), top(g), bottom(g), SOLID, g.colour);
    for (const Ring& g : rings) vline(right(g), top(g), bottom(g), SOLID, g.colour);
    // The shadow is two black strips directly outside the outer ring, 12 pixels high below and 10
    // wide at the right, both set in 6 pixels at their near end. They overlap in the lower right
    // corner.
    fill_rect(int16_t(p0.x + 6), int16_t(p1.y + 24), int16_t(p1.x + 23), int16_t(p1.y + 35), 1, 0);
    fill_rect(int16_t(p1.x + 14), int16_t(p0.y + 6), int16_t(p1.x + 23), int16_t(p1.y + 35), 1, 0);
    // Starts just inside the innermost ring, whose inset is 2, so no ring is overwritten.
    fill_rect(int16_t(p0.x + 3), int16_t(p0.y + 3), int16_t(p1.x + 10), int16_t(p1.y + 20), 1, 7);
    g_popup_shift = saved_shift;
}

void draw_popup_frame_tinted(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t extra) {
    draw_popup_frame(c0, r0, c1, r1, extra);
    // g_popup_shift has its saved value again here, unlike during the lookups in draw_popup_frame.
    // As in draw_panel, c0 and r0 must be at least 1.
    const PixelPos a = cell_pixel(uint16_t(c0 - 1), uint16_t(r0 - 1)), b = cell_pixel(uint16_t(c1 + 1), r1);
    // Covers the cell area itself as well as the rows below it: with extra = 20 it ends 38 pixels
    // below the top of row r1.
    fill_rect(int16_t(a.x + 6), int16_t(a.y + 17), int16_t(b.x + 1), int16_t(b.y + extra + 18), 1, 9);
}
