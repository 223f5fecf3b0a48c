/*
 * Records which glyph stands in which cell of the graphics screen and turns the records back into
 * rows of text. Two parts work together: the store, with a packed glyph and a taken bit per cell,
 * and the row layout, whose lookup tables lead from a pixel row to a cell row. Drawing calls
 * clear, flip or move records, and shadow_row later pairs the halves it still finds. Changing the
 * layout rebuilds the tables and files the surviving glyphs again, so the tables must be complete
 * before a glyph is put.
 */
#include "pc/text_shadow.h"

#include <algorithm>
#include <vector>

#include "pc/detail.h"

namespace pc {

detail::shadow_store::Store detail::shadow_store::g_store;

namespace {

using namespace detail::shadow_store;
constexpr int COLS = SHADOW_COLUMNS, CELL_W = SHADOW_CELL_WIDTH;
Store& s = g_store;

// The layout beside the store: rows of cells, of which the text's.
int s_rows = 0;
uint16_t s_text_rows = 0;
int16_t s_top[MAX_ROWS] = {};
int16_t s_row_height = GLYPH_H;

// A packed glyph holds its code in bits 0-15, y in 16-25, x in 26-35 and colour in 36-39.
int glyph_x(Glyph g) { return int(g >> 26 & 0x3FF); }
int glyph_y(Glyph g) { return int(g >> 16 & 0x3FF); }
int16_t glyph_colour(Glyph g) { return int16_t(g >> 36 & 15); }
void put_again(Glyph g, int dx, int dy) {
    put_half(glyph_x(g) + dx, glyph_y(g) + dy, uint16_t(g), glyph_colour(g), g & (LEAD | TRAIL | INVERTED));
}

bool is_taken(int r, int c) { return s.taken[r][c >> 6] >> (c & 63) & 1; }

// Each word of taken bits is copied before f runs, so f may clear the bit of the cell it is given.
template <class F>
void each_taken(const Span& sp, F f) {
    const uint64_t m[2] = {word_bits(sp.c0, sp.c1, 0), word_bits(sp.c0, sp.c1, 64)};
    for (int r = sp.r0; r <= sp.r1; ++r)
        for (int w = 0; w < 2; ++w)
            for (uint64_t bits = s.taken[r][w] & m[w]; bits; bits &= bits - 1) f(r, w * 64 + __builtin_ctzll(bits));
}

// Stale glyphs stay in the cells; without the taken bit they count for nothing.
void clear_all() { std::fill(&s.taken[0][0], &s.taken[0][0] + MAX_ROWS * 2, 0); }

// Cell rows from the text rows' tops, then on at the given height; the glyphs
// kept go into the cells they now stand in.
void lay_out(int16_t row_height, const int16_t* row_top, uint16_t rows) {
    std::vector<Glyph> kept;
    for (int r = 0; r < s_rows; ++r)
        for (int c = 0; c < COLS; ++c)
            if (is_taken(r, c)) kept.push_back(s.cell[r][c]);
    clear_all();

    s_row_height = row_height;
    int n = 0, next = 0;
    for (; n < rows && n < MAX_ROWS; ++n) {
        // Rows never overlap: at height 18, tops 0 and 10 become 0 and 18.
        s_top[n] = int16_t(std::max<int>(row_top[n], next));
        next = s_top[n] + row_height;
    }
    s_text_rows = uint16_t(n);
    // Rows below the text give glyphs drawn there a cell too, but shadow_row does not report them.
    for (; n < MAX_ROWS && next < VIDEO_ROWS; ++n, next += row_height) s_top[n] = int16_t(next);
    s_rows = n;
    for (int y = 0, r = 0; y < VIDEO_ROWS + GLYPH_H; ++y) {
        while (r + 1 < n && s_top[r + 1] <= y) ++r;
        s.row_of[y] = uint8_t(r);
    }
    // A row's reference is the middle of a glyph standing one dot below its top.
    for (int y = 0, r = 0; y < VIDEO_ROWS + 2; ++y) {
        while (r < n && s_top[r] + GLYPH_H / 2 + 1 < y) ++r;
        // The first row whose reference is at or below y, or n when there is none.
        s.first_ref_from[y] = uint8_t(r);
    }
    for (Glyph g : kept) put_again(g, 0, 0);
}

}  // namespace

void shadow_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int a = std::min(x1, x2), b = std::min(y1, y2), c = std::max(x1, x2), d = std::max(y1, y2);
    // A character goes by its first half: its glyph starts 14 dots or less left of
    // the line for the line to reach its inside, and 14 rows or less above it.
    const int c0 = std::max(0, (a - 14) >> 3), c1 = std::min(COLS - 1, (c - 1) >> 3);
    // A glyph's middle lies 8 rows below its top, so tops b - 14 to d - 1 give middles b - 6 to d
    // + 7.
    const int y_lo = std::clamp(b - 6, 0, VIDEO_ROWS - 1), y_hi = std::clamp(d + 7, 0, VIDEO_ROWS - 1);
    if (c0 > c1 || b > d) return;
    each_taken(Span{c0, c1, s.row_of[y_lo], s.row_of[y_hi]}, [&](int r, int col) {
        const Glyph g = s.cell[r][col];
        // Dropping the lead half is enough, since shadow_row ignores a trail without its lead.
        if (g & TRAIL) return;
        const int gx = glyph_x(g), gy = glyph_y(g), right = gx + (g & LEAD ? 2 * CELL_W : CELL_W) - 2;
        if (gx + 1 <= c && right >= a && gy + 1 <= d && gy + GLYPH_H - 2 >= b)
            s.taken[r][col >> 6] &= ~(1ull << (col & 63));
    });
}

void shadow_invert(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const Span sp = cells_covered(x1, y1, x2, y2);
    // XOR with 15 gives 15 - colour (3 becomes 12), and a second inversion restores both colour
    // and flag.
    if (!sp.empty()) each_taken(sp, [](int r, int c) { s.cell[r][c] ^= Glyph(15) << 36 | INVERTED; });
}

void shadow_copy(int16_t src_x, int16_t src_y, int16_t dst_x, int16_t dst_y, int16_t width, int16_t height,
                 bool replace) {
    if (width <= 0 || height <= 0) return;
    std::vector<Glyph> moved;
    const Span from = cells_covered(src_x, src_y, int16_t(src_x + width - 1), int16_t(src_y + height - 1));
    // Collected before the fill, which may wipe source cells when the two rectangles overlap, as
    // in a scroll.
    if (replace && !from.empty()) each_taken(from, [&](int r, int c) { moved.push_back(s.cell[r][c]); });
    shadow_fill(dst_x, dst_y, int16_t(dst_x + width - 1), int16_t(dst_y + height - 1));
    for (Glyph g : moved) put_again(g, dst_x - src_x, dst_y - src_y);
}

void shadow_text_layout(int16_t row_height, const int16_t* row_top, uint16_t rows) {
    // A height of zero or less would keep the rows from advancing down the screen.
    lay_out(row_height > 0 ? row_height : GLYPH_H, row_top, rows);
}

uint16_t shadow_rows() { return s_text_rows; }
int16_t shadow_row_top(uint16_t r) { return r < s_text_rows ? s_top[r] : 0; }
int16_t shadow_row_height() { return s_row_height; }

ShadowRow shadow_row(uint16_t r) {
    ShadowRow row{};
    if (r >= s_text_rows) return row;
    auto glyph = [&](int c) -> Glyph { return c < COLS && is_taken(r, c) ? s.cell[r][c] : 0; };
    for (int c = 0; c < COLS; ++c) {
        const Glyph g = glyph(c);
        if (!g) continue;
        const uint8_t colour = uint8_t(glyph_colour(g));
        const int16_t x = int16_t(glyph_x(g)), y = int16_t(glyph_y(g));
        const bool inverted = (g & INVERTED) != 0;
        if (!(g & (LEAD | TRAIL))) {
            row[size_t(c)] = {ShadowCell::ASCII, uint8_t(g), colour, inverted, x, y};
        } else if (g & LEAD) {
            // Both halves or no character: half of one is not text.
            const Glyph t = glyph(c + 1);
            // The halves must share code and y and stand 8 dots apart, or they come from different
            // characters.
            if (!(t & TRAIL) || uint16_t(t) != uint16_t(g) || glyph_x(t) != x + CELL_W || glyph_y(t) != y) continue;
            row[size_t(c)] = {ShadowCell::LEAD, uint8_t(g >> 8), colour, inverted, x, y};
            row[size_t(c + 1)] = {ShadowCell::TRAIL, uint8_t(g), colour, inverted, x, y};
            ++c;
        }
    }
    return row;
}

void detail::clear_text_shadow() { clear_all(); }

void detail::reset_text_shadow() {
    const int16_t none = 0;
    // With no rows to scan, lay_out keeps no glyph.
    s_rows = 0;
    lay_out(18, &none, 0);
}

}  // namespace pc
