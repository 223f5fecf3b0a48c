// The text screen's geometry and its shadow map: every cell's character, colours,
// background and ruling lines, so that any region can be painted again without
// reading video memory back.
#pragma once
#include <cstdint>

constexpr int16_t CELL_WIDTH = 8;
constexpr int16_t CELL_HEIGHT = 18;
constexpr uint16_t MAP_COLUMNS = 80;
constexpr uint16_t MAP_ROWS = 25;

// The attribute nibble of a cell.
constexpr uint16_t ATTR_MARK = 1;     // kept and copied, never drawn
constexpr uint16_t ATTR_INVERSE = 2;
constexpr uint16_t ATTR_TRAIL = 4;    // right half of a double-byte character
constexpr uint16_t ATTR_LEAD = 8;     // left half of a double-byte character

// Four 16-bit words of bit fields, least significant bit first (the layout is
// checked by a test against the raw words).
struct ScreenCell {
    // word 0: background and line styles
    uint16_t bg_pattern : 3;
    uint16_t frame_style : 3;
    uint16_t bottom_style : 3;
    uint16_t top_style : 3;
    uint16_t bg_colour : 4;
    // word 1: colours
    uint16_t frame_colour : 4;
    uint16_t bottom_colour : 4;
    uint16_t top_colour : 4;
    uint16_t char_colour : 4;
    // word 2: character
    uint16_t ch : 8;
    uint16_t attr : 4;
    uint16_t edge_top : 1;
    uint16_t edge_bottom : 1;
    uint16_t edge_left : 1;
    uint16_t edge_right : 1;
    // word 3: left line
    uint16_t left_colour : 4;
    uint16_t left_style : 3;
    uint16_t : 9;
};
static_assert(sizeof(ScreenCell) == 8, "a cell is four 16-bit words");

struct CellMap {
    ScreenCell cells[MAP_ROWS * MAP_COLUMNS];
};

extern uint16_t g_screen_rows;  // number of the last text row: 17 on EGA, 22 on VGA
extern uint16_t g_screen_cols;  // last usable column of clamped rectangles (78)
extern int16_t g_popup_shift;   // pixel shift of the body rows while a pop-up is open
extern CellMap g_cell_map;

inline bool in_cell_map(uint16_t col, uint16_t row) { return col < MAP_COLUMNS && row < MAP_ROWS; }
// Caller keeps (col, row) inside the map.
inline ScreenCell& map_cell(uint16_t col, uint16_t row) { return g_cell_map.cells[col + MAP_COLUMNS * row]; }

// A byte of a double-byte GB2312 character, lead or trail.
inline bool is_gb_byte(uint8_t b) { return b > 0xA0 && b != 0xFF; }

// Text position in, pixel position of the cell's top-left corner out.
void text_to_pixel(int16_t& col_x, int16_t& row_y);
struct PixelPos {
    int16_t x, y;
};
PixelPos cell_pixel(uint16_t col, uint16_t row);

// Sets g_screen_rows and tells the text shadow where the rows now lie.
void set_screen_rows(uint16_t rows);

void set_popup_shift(int16_t n);
void clear_popup_shift();

// Clamps one corner to g_screen_cols / g_screen_rows (unsigned, so negative values
// become the maximum).
inline void clamp_corner(uint16_t& col, uint16_t& row) {
    if (col > g_screen_cols) col = g_screen_cols;
    if (row > g_screen_rows) row = g_screen_rows;
}
// Clamps both corners as clamp_corner does and orders them. Returns 0.
int16_t normalize_rect(uint16_t& c0, uint16_t& r0, uint16_t& c1, uint16_t& r1);

// The five field groups, as flags of clear_cell_attrs and redraw_cell_parts.
void clear_cell_attrs(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t background, int16_t frame,
                      int16_t bottom, int16_t top_left, int16_t character);
void set_cell_background(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t pattern, int16_t colour);
void set_cell_colours(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t pattern, int16_t colour);
void store_cell_char(uint16_t col, uint16_t row, uint8_t byte, uint16_t attr, int16_t colour);
int16_t store_cell_text(uint16_t col, uint16_t row, const char* text, uint16_t attr, int16_t colour);
// Character byte in bits 8-15, character colour in bits 4-7, attribute nibble in bits 0-3.
uint16_t get_cell_info(uint16_t col, uint16_t row);

void redraw_cell(uint16_t col, uint16_t row);
// store_cell_char, then redraw_cell: the path of every character written.
void store_and_redraw_cell(uint16_t col, uint16_t row, uint8_t byte, uint16_t attr, int16_t colour);
void redraw_cell_parts(uint16_t col, uint16_t row, int16_t background, int16_t frame, int16_t bottom,
                       int16_t top_left, int16_t character);
void redraw_rect(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1);
void redraw_rect_parts(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t background, int16_t frame,
                       int16_t bottom, int16_t top_left, int16_t character);
