// The fill and the lines of planes.h without their report to the text shadow:
// for the cell painter, which paints a cell whole and reports the cell itself.
#pragma once
#include <cstdint>

void fill_rect_dots(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t pattern, int16_t colour);
void hline_dots(int16_t x1, int16_t x2, int16_t y, int16_t style, int16_t colour);
void vline_dots(int16_t x, int16_t y1, int16_t y2, int16_t style, int16_t colour);
