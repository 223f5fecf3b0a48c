// Ruling lines, frames, panels and the fixed furniture of the screen layout.
// Some of these are recorded in the cell map so that a repaint draws them again;
// the others exist only as pixels (each says which).
#pragma once
#include <cstdint>

// Line kinds of draw_box_lines.
constexpr int16_t BOX_LEFT = 0;    // vertical, along the left edge of col
constexpr int16_t BOX_RIGHT = 1;   // vertical, along the right edge of col (repaints as col + 1's left line)
constexpr int16_t BOX_TOP = 2;     // horizontal, along the top edge of row
constexpr int16_t BOX_BOTTOM = 3;  // horizontal, along the bottom edge of row

// Draws and records a line of length cells along one edge of a run of cells.
void draw_box_lines(uint16_t col, uint16_t row, int16_t length, int16_t style, int16_t colour, int16_t kind);
// Map only. A vertical line (c0 = c1) becomes left lines, a horizontal one (r0 = r1)
// top lines, anything else a box on the grid points (c0, r0)-(c1, r1) that encloses
// cells c0..c1-1 by r0..r1-1.
void record_grid_lines(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour);
// Map only: bottom lines for every cell of the rectangle.
void record_bottom_lines(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour);
// Map only: frame edges on the border cells of the rectangle.
void record_frame(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour);
// Pixels only: an outline on the outermost pixels of the block, or one pixel outside it.
void draw_cell_outline(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour);
void draw_cell_outline_outside(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t style, int16_t colour);
// Pixels only, solid, placed relative to text cells.
void hline_cells(uint16_t col, uint16_t row, int16_t dx0, int16_t dx1, int16_t dy, int16_t n, int16_t colour);
void vline_cells(uint16_t col, uint16_t row, int16_t dx, int16_t dy0, int16_t dy1, int16_t n, int16_t colour);
void fill_cells_px(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t dx0, int16_t dy0, int16_t dx1,
                   int16_t dy1, int16_t colour);
// A coloured panel a little larger than the cells; kind 2 is bevelled with black
// cells. Records the cells' background.
void draw_panel(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t kind, int16_t colour);
// The grey band of status row R - 1 (kind 1), row R (kind 2) or both (kind 3);
// those rows get a grey background and lose everything else in the map.
void draw_status_line(int16_t kind);
// The grey title band; row 0 gets a grey background and loses everything else.
void draw_title_bar();
// Pixels only.
void draw_left_bar();
void draw_right_bar();
void draw_screen_border();
// Pixels only: three rings, shadow and grey interior of a pop-up window, drawn
// without the pop-up shift. The fifth value is not used.
void draw_popup_frame(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t unused);
// The same with a light-blue band of extra pixel rows below the cells.
void draw_popup_frame_tinted(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t extra);
