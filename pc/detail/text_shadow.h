// Inside the text shadow: the store and the bodies of the inline calls
// pc/text_shadow.h offers. Inline: a glyph or a fill is drawn for every cell
// painted, and this costs a few stores beside the adapter's work only when the
// compiler sees it whole.
//
// Each glyph is kept in the text cell it stands in (its left edge, its middle
// row), half a double-byte character in each of its two cells. Below the last
// text row the cells go on, row after row of the same height, to the end of
// video memory, so that a block copied out of sight and back keeps its glyphs.
// Paint, inversion and copies reach a cell when they cover its reference dot:
// four dots into the cell, half a glyph down. A row's cells are taken in two
// words of bits, so that a large fill costs next to nothing.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>

#include "pc/text_shadow.h"

namespace pc {

namespace detail::shadow_store {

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
    uint8_t row_of[VIDEO_ROWS + GLYPH_H];    // the cell row a pixel row lies in
    uint8_t first_ref_from[VIDEO_ROWS + 2];  // the first cell row whose reference is at or below y
};
extern Store g_store;

[[gnu::always_inline]] inline void put_half(int x, int y, uint16_t code, int16_t colour, Glyph half) {
    // Off video memory nothing is drawn either.
    if (unsigned(x) >= unsigned(SHADOW_COLUMNS * SHADOW_CELL_WIDTH) || unsigned(y) > unsigned(VIDEO_ROWS - GLYPH_H))
        return;
    const unsigned r = g_store.row_of[y + GLYPH_H / 2], c = unsigned(x) / SHADOW_CELL_WIDTH;
    g_store.cell[r][c] = half | Glyph(colour & 15) << 36 | Glyph(x) << 26 | Glyph(y) << 16 | code;
    g_store.taken[r][c >> 6] |= 1ull << (c & 63);
}

// Bits lo..hi of the word of columns base .. base + 63.
[[gnu::always_inline]] inline uint64_t word_bits(int lo, int hi, int base) {
    lo = std::max(lo - base, 0);
    hi = std::min(hi - base, 63);
    return lo > hi ? 0 : (~0ull >> (63 - hi)) & (~0ull << lo);
}

// Columns c0..c1 of cell rows r0..r1.
struct Span {
    int c0, c1, r0, r1;
    bool empty() const { return c0 > c1 || r0 > r1; }
};
// The cells whose reference dot (x = 8c + 4) lies in x1..x2 by y1..y2, the
// corners in any order.
[[gnu::always_inline]] inline Span cells_covered(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    Span sp{std::max(0, (x1 + 3) >> 3), std::min(SHADOW_COLUMNS - 1, (x2 - 4) >> 3), 0, -1};
    y1 = std::max(y1, 0);
    y2 = std::min(y2, VIDEO_ROWS - 1);
    if (y1 <= y2) {
        sp.r0 = g_store.first_ref_from[y1];
        sp.r1 = g_store.first_ref_from[y2 + 1] - 1;
    }
    return sp;
}

}  // namespace detail::shadow_store

[[gnu::always_inline]] inline void shadow_ascii(int16_t x, int16_t y, uint8_t ch, int16_t colour) {
    detail::shadow_store::put_half(x, y, ch, colour, 0);
}

[[gnu::always_inline]] inline void shadow_hanzi(int16_t x, int16_t y, uint16_t code, int16_t colour) {
    using namespace detail::shadow_store;
    put_half(x, y, code, colour, LEAD);
    put_half(x + SHADOW_CELL_WIDTH, y, code, colour, TRAIL);
}

[[gnu::always_inline]] inline void shadow_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    using namespace detail::shadow_store;
    const Span sp = cells_covered(x1, y1, x2, y2);
    const uint64_t keep0 = ~word_bits(sp.c0, sp.c1, 0), keep1 = ~word_bits(sp.c0, sp.c1, 64);
    for (int r = sp.r0; r <= sp.r1; ++r) {
        g_store.taken[r][0] &= keep0;
        g_store.taken[r][1] &= keep1;
    }
}

}  // namespace pc
