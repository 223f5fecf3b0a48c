// The text shadow: which character the program drew where on the graphics
// screen, kept beside the planes so that the host can offer the screen as text
// (snapshots, the clipboard). A PC has no such thing, so a DOS build makes these
// calls nothing. Part of the seam (pc/pc.h): the system's drawing code reports
// each glyph it puts and each block of pixels it paints over, inverts or moves;
// pc/ only stores, and only the host reads it.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

namespace pc {

// A glyph put at pixel (x, y), its top-left dot, in one colour: an ASCII font
// character 8 dots wide, or a GB2312 code (lead << 8 | trail) 16 wide. It stands
// in for the glyph that was in its cell.
inline void shadow_ascii(int16_t x, int16_t y, uint8_t ch, int16_t colour);
inline void shadow_hanzi(int16_t x, int16_t y, uint16_t code, int16_t colour);
// Opaque paint over the rectangle (corners inclusive, any order): every glyph
// whose cell's reference dot it covers is gone.
inline void shadow_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// A line drawn over the rectangle (its dots, corners inclusive, any order): a
// glyph it crosses inside its outermost rows and columns, where glyphs have
// their dots, is gone; one it passes along the edge of stays.
void shadow_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Inversion of the rectangle: a glyph whose cell's reference dot it covers now
// shows in 15 - colour, and is highlighted while inverted an odd number of times.
void shadow_invert(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// A block of pixels copied: the glyphs of the cells whose reference dot lies in
// the source go along (replace only; the other raster operations mix dots and
// leave none known), whatever the destination held is gone.
void shadow_copy(int16_t src_x, int16_t src_y, int16_t dst_x, int16_t dst_y, int16_t width, int16_t height,
                 bool replace);

// Where the text rows lie: row r from pixel row row_top[r] (rising) to the next
// row's top, the last row_height high; columns are 8 dots, an ASCII glyph's width.
// A glyph belongs to the cell that holds the middle row of its dots and its left edge.
void shadow_text_layout(int16_t row_height, const int16_t* row_top, uint16_t rows);

// ---- what the host reads ----------------------------------------------------

constexpr int SHADOW_COLUMNS = 80;

// One text cell: nothing, an ASCII character, or a half of a double-byte one.
struct ShadowCell {
    enum Kind : uint8_t { EMPTY, ASCII, LEAD, TRAIL } kind = EMPTY;
    uint8_t byte = 0;    // the character (ASCII), or the lead / trail byte
    uint8_t colour = 0;  // as drawn, after inversions
    bool inverted = false;  // inverted an odd number of times since drawn: a highlight bar
    int16_t x = 0, y = 0;  // the glyph's top-left dot
};
using ShadowRow = std::array<ShadowCell, SHADOW_COLUMNS>;

uint16_t shadow_rows();
// Where text row r (< shadow_rows()) lies: its first pixel row and its height.
int16_t shadow_row_top(uint16_t r);
int16_t shadow_row_height();
// Row r of the text (r < shadow_rows()).
ShadowRow shadow_row(uint16_t r);

// ---- the store ----------------------------------------------------------------
// Inline: a glyph or a fill is drawn for every cell painted, and this costs a
// few stores beside the adapter's work only when the compiler sees it whole.
//
// Each glyph is kept in the text cell it stands in (its left edge, its middle
// row), half a double-byte character in each of its two cells. Below the last
// text row the cells go on, row after row of the same height, to the end of
// video memory, so that a block copied out of sight and back keeps its glyphs.
// Paint, inversion and copies reach a cell when they cover its reference dot:
// four dots into the cell, half a glyph down. A row's cells are taken in two
// words of bits, so that a large fill costs next to nothing.
namespace shadow_store {

constexpr int CELL_W = 8;
constexpr int GLYPH_H = 16;
constexpr int VIDEO_ROWS = 65536 / 80;  // whole pixel rows in a plane
constexpr int MAX_ROWS = 64;

// A glyph half: bit 63 lead, 62 trail (neither: ASCII); 61 inverted; 36-39
// colour; 26-35 x; 16-25 y; 0-15 the character.
using Glyph = uint64_t;
constexpr Glyph LEAD = 1ull << 63, TRAIL = 1ull << 62, INVERTED = 1ull << 61;

struct Store {
    uint64_t taken[MAX_ROWS][2];
    Glyph cell[MAX_ROWS][SHADOW_COLUMNS];
    uint8_t row_of[VIDEO_ROWS + GLYPH_H];       // the cell row a pixel row lies in
    uint8_t first_ref_from[VIDEO_ROWS + 2];     // the first cell row whose reference is at or below y
};
extern Store g_store;

[[gnu::always_inline]] inline void put_half(int x, int y, uint16_t code, int16_t colour, Glyph half) {
    // Off video memory nothing is drawn either.
    if (unsigned(x) >= unsigned(SHADOW_COLUMNS * CELL_W) || unsigned(y) > unsigned(VIDEO_ROWS - GLYPH_H)) return;
    const unsigned r = g_store.row_of[y + GLYPH_H / 2], c = unsigned(x) / CELL_W;
    g_store.cell[r][c] = half | Glyph(colour & 15) << 36 | Glyph(x) << 26 | Glyph(y) << 16 | code;
    g_store.taken[r][c >> 6] |= 1ull << (c & 63);
}

// Bits lo..hi of the word of columns base .. base + 63.
[[gnu::always_inline]] inline uint64_t word_bits(int lo, int hi, int base) {
    lo = std::max(lo - base, 0);
    hi = std::min(hi - base, 63);
    return lo > hi ? 0 : (~0ull >> (63 - hi)) & (~0ull << lo);
}

// The cells whose reference dot (x = 8c + 4) lies in x1..x2 by y1..y2 (ordered).
struct Span {
    int c0, c1, r0, r1;
    bool empty() const { return c0 > c1 || r0 > r1; }
};
[[gnu::always_inline]] inline Span cells_covered(int x1, int y1, int x2, int y2) {
    Span sp{std::max(0, (x1 + 3) >> 3), std::min(SHADOW_COLUMNS - 1, (x2 - 4) >> 3), 0, -1};
    y1 = std::max(y1, 0);
    y2 = std::min(y2, VIDEO_ROWS - 1);
    if (y1 <= y2) {
        sp.r0 = g_store.first_ref_from[y1];
        sp.r1 = g_store.first_ref_from[y2 + 1] - 1;
    }
    return sp;
}

}  // namespace shadow_store

[[gnu::always_inline]] inline void shadow_ascii(int16_t x, int16_t y, uint8_t ch, int16_t colour) { shadow_store::put_half(x, y, ch, colour, 0); }

[[gnu::always_inline]] inline void shadow_hanzi(int16_t x, int16_t y, uint16_t code, int16_t colour) {
    shadow_store::put_half(x, y, code, colour, shadow_store::LEAD);
    shadow_store::put_half(x + shadow_store::CELL_W, y, code, colour, shadow_store::TRAIL);
}

[[gnu::always_inline]] inline void shadow_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    using namespace shadow_store;
    const Span sp = cells_covered(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    const uint64_t keep0 = ~word_bits(sp.c0, sp.c1, 0), keep1 = ~word_bits(sp.c0, sp.c1, 64);
    for (int r = sp.r0; r <= sp.r1; ++r) {
        g_store.taken[r][0] &= keep0;
        g_store.taken[r][1] &= keep1;
    }
}

}  // namespace pc
