// The cell map: its layout in memory, the text-to-pixel geometry, clamping, the
// field groups, and painting cells back from the map.
#include <cstring>

#include "tests/screen/textscreen_fixture.h"

namespace {

using namespace textscreen_test;

// Copies the cell's raw bytes into four 16-bit words, so a test can compare the stored bits
// themselves rather than what the field names return. The copy takes sizeof c bytes, so the cell
// must stay within 8 bytes or it would overrun the array.
std::array<uint16_t, 4> words_of(const ScreenCell& c) {
    std::array<uint16_t, 4> w;
    std::memcpy(w.data(), &c, sizeof c);
    return w;
}

// Pins the bit layout field by field. The table gives, for each field, the word it lives in and
// the mask it fills when set to its largest value, or to one flag for attr.
TEST(CellLayout, FieldsSitInTheirWordsAndBits) {
    struct Case {
        void (*set)(ScreenCell&);
        int word;
        uint16_t bits;
    };
    const Case cases[] = {
        {[](ScreenCell& c) { c.bg_pattern = 7; }, 0, 0x0007},
        {[](ScreenCell& c) { c.frame_style = 7; }, 0, 0x0038},
        {[](ScreenCell& c) { c.bottom_style = 7; }, 0, 0x01C0},
        {[](ScreenCell& c) { c.top_style = 7; }, 0, 0x0E00},
        {[](ScreenCell& c) { c.bg_colour = 15; }, 0, 0xF000},
        {[](ScreenCell& c) { c.frame_colour = 15; }, 1, 0x000F},
        {[](ScreenCell& c) { c.bottom_colour = 15; }, 1, 0x00F0},
        {[](ScreenCell& c) { c.top_colour = 15; }, 1, 0x0F00},
        {[](ScreenCell& c) { c.char_colour = 15; }, 1, 0xF000},
        {[](ScreenCell& c) { c.ch = 0xFF; }, 2, 0x00FF},
        {[](ScreenCell& c) { c.attr = ATTR_MARK; }, 2, 0x0100},
        {[](ScreenCell& c) { c.attr = ATTR_INVERSE; }, 2, 0x0200},
        {[](ScreenCell& c) { c.attr = ATTR_TRAIL; }, 2, 0x0400},
        {[](ScreenCell& c) { c.attr = ATTR_LEAD; }, 2, 0x0800},
        {[](ScreenCell& c) { c.edge_top = 1; }, 2, 0x1000},
        {[](ScreenCell& c) { c.edge_bottom = 1; }, 2, 0x2000},
        {[](ScreenCell& c) { c.edge_left = 1; }, 2, 0x4000},
        {[](ScreenCell& c) { c.edge_right = 1; }, 2, 0x8000},
        {[](ScreenCell& c) { c.left_colour = 15; }, 3, 0x000F},
        {[](ScreenCell& c) { c.left_style = 7; }, 3, 0x0070},
    };
    // Each case starts from a zeroed cell and compares all four words, so a field that spills into
    // a neighbour fails as surely as one in the wrong place.
    for (size_t i = 0; i < std::size(cases); ++i) {
        ScreenCell c{};
        cases[i].set(c);
        std::array<uint16_t, 4> want{};
        want[size_t(cases[i].word)] = cases[i].bits;
        EXPECT_EQ(words_of(c), want) << "case " << i;
    }
    EXPECT_EQ(sizeof(CellMap), 25u * 80u * 8u);
    // The map is stored row after row, 80 cells each: column 3 of row 2 is cell 3 + 160 = 163.
    EXPECT_EQ(&map_cell(3, 2), &g_cell_map.cells[3 + 80 * 2]);
}

// One input cell with its mode and shift, and the pixel x, y expected for its top left corner.
struct LayoutCase {
    uint8_t mode;
    int16_t shift;
    uint16_t col, row;
    int16_t x, y;
};
class TextToPixel : public ::testing::TestWithParam<LayoutCase> {};

// With R screen rows, x is 8 * col. y is 1 for row 0, 18 * row + 3 for rows 1 to R - 2, + 6 for
// row R - 1 and + 9 from row R on. The popup shift is added to both x and y, but only in rows 1 to
// R - 2: on EGA, R = 17, row 15 with shift 3 gives 270 + 3 + 3 = 276, while row 16 stays at 288 +
// 6 = 294.
TEST_P(TextToPixel, RowBandsOfEachScreen) {
    const LayoutCase& c = GetParam();
    g_screen_rows = c.mode == EGA_MODE ? 17 : 22;
    g_popup_shift = c.shift;
    int16_t x = int16_t(c.col), y = int16_t(c.row);
    text_to_pixel(x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    // These are globals shared with the other tests, so they are put back by hand.
    g_popup_shift = 0;
    g_screen_rows = 22;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, TextToPixel,
    ::testing::Values(LayoutCase{VGA_MODE, 0, 0, 0, 0, 1}, LayoutCase{VGA_MODE, 3, 0, 0, 0, 1},
                      LayoutCase{VGA_MODE, 0, 1, 1, 8, 21}, LayoutCase{VGA_MODE, 3, 1, 1, 11, 24},
                      LayoutCase{EGA_MODE, 0, 5, 15, 40, 273}, LayoutCase{EGA_MODE, 3, 5, 15, 43, 276},
                      LayoutCase{EGA_MODE, 0, 5, 16, 40, 294}, LayoutCase{EGA_MODE, 3, 5, 16, 40, 294},
                      LayoutCase{EGA_MODE, 3, 5, 17, 40, 315}, LayoutCase{VGA_MODE, 0, 5, 20, 40, 363},
                      LayoutCase{VGA_MODE, 3, 5, 21, 40, 384}, LayoutCase{VGA_MODE, 3, 5, 22, 40, 405},
                      LayoutCase{VGA_MODE, 0, 79, 24, 632, 441}));

// Both corners are clamped first, then columns and rows are each put in order. As unsigned values,
// -1 is 65535 and clamps to 78, so it becomes the right edge; read as signed it would have stayed
// the left one.
TEST(NormalizeRect, ClampsUnsignedAndOrders) {
    g_screen_rows = 17;
    g_screen_cols = 78;
    uint16_t c0 = 80, r0 = 30, c1 = 3, r1 = 2;
    EXPECT_EQ(normalize_rect(c0, r0, c1, r1), 0);
    EXPECT_EQ((std::array<uint16_t, 4>{c0, r0, c1, r1}), (std::array<uint16_t, 4>{3, 2, 78, 17}));
    c0 = uint16_t(-1), r0 = 5, c1 = 10, r1 = uint16_t(-3);
    normalize_rect(c0, r0, c1, r1);
    EXPECT_EQ((std::array<uint16_t, 4>{c0, r0, c1, r1}), (std::array<uint16_t, 4>{10, 5, 78, 17}));
    g_screen_rows = 22;
}

class CellMapTest : public TextScreen {};

// Clears one group at a time from cells with every bit set and checks that exactly that group's
// bits drop. Group 3 takes the left line along with the top line, and group 4 takes the character,
// its attributes and its colour. The unused top bits of the last word survive every group.
TEST_F(CellMapTest, ClearingByGroupTouchesOnlyThoseFields) {
    ScreenCell full;
    std::memset(&full, 0xFF, sizeof full);
    const struct {
        int group;
        std::array<uint16_t, 4> cleared_bits;
    } groups[] = {
        {0, {0xF007, 0x0000, 0x0000, 0x0000}}, {1, {0x0038, 0x000F, 0xF000, 0x0000}},
        {2, {0x01C0, 0x00F0, 0x0000, 0x0000}}, {3, {0x0E00, 0x0F00, 0x0000, 0x007F}},
        {4, {0x0000, 0xF000, 0x0FFF, 0x0000}},
    };
    for (const auto& g : groups) {
        g_cell_map = CellMap{};
        // Cell 4 lies just left of the cleared range and serves as the control; 5 and 6 are inside
        // it.
        for (uint16_t c = 4; c <= 6; ++c) map_cell(c, 3) = full;
        int16_t f[5] = {};
        f[g.group] = 1;
        clear_cell_attrs(5, 3, 79, 3, f[0], f[1], f[2], f[3], f[4]);
        std::array<uint16_t, 4> want = words_of(full);
        for (int w = 0; w < 4; ++w) want[size_t(w)] = uint16_t(want[size_t(w)] & ~g.cleared_bits[size_t(w)]);
        EXPECT_EQ(words_of(map_cell(5, 3)), want) << "group " << g.group;
        EXPECT_EQ(words_of(map_cell(6, 3)), want) << "group " << g.group;
        EXPECT_EQ(words_of(map_cell(4, 3)), words_of(full)) << "outside the rectangle";
    }
}

TEST_F(CellMapTest, StoringAndReadingBack) {
    // Pattern 9 keeps its low three bits, giving 1, and colour 20 its low four, giving 4. Column
    // 79 and row 24 lie past the last usable column and row, yet are still written.
    set_cell_background(78, 24, 79, 24, 9, 20);  // unclamped, masked
    EXPECT_EQ(map_cell(79, 24).bg_pattern, 1);
    EXPECT_EQ(map_cell(79, 24).bg_colour, 4);
    set_cell_background(79, 24, 200, 40, 1, 1);   // beyond the map: nothing outside it is written
    // The info word holds the character in the high byte, then the colour, then the attributes.
    // Here 0x12 is cut to 2 and 30 to 14, which gives 0x41E2.
    store_cell_char(3, 4, 0x41, ATTR_INVERSE | 0x10, 14 + 16);
    EXPECT_EQ(get_cell_info(3, 4), 0x41E2);
    map_cell(10, 4).bg_colour = 5;
    EXPECT_EQ(store_cell_text(10, 4, "\xB0\xA1z", ATTR_MARK, 3), 3);
    EXPECT_EQ(get_cell_info(10, 4), 0xB031);  // no double-byte flags added
    EXPECT_EQ(get_cell_info(12, 4), 0x7A31);
    EXPECT_EQ(map_cell(10, 4).bg_colour, 5);
}

// Every pixel of cell (col, row) must be what `want` says.
template <class F>
void expect_cell(uint16_t col, uint16_t row, F want) {
    // Compares the full 8 by 18 pixel cell with want(dx, dy), offsets counted from the cell's top
    // left corner. Only the first five mismatches are reported, to keep a failure readable.
    const PixelPos p = cell_pixel(col, row);
    int bad = 0;
    for (int dy = 0; dy < 18; ++dy)
        for (int dx = 0; dx < 8; ++dx) {
            const int w = want(dx, dy), got = pc::pixel_at(p.x + dx, p.y + dy);
            if (got != w && bad++ < 5) ADD_FAILURE() << "cell (" << col << "," << row << ") +" << dx << ",+" << dy << ": " << got << " want " << w;
        }
}

// Covers normal, inverse and empty cells in one repaint. The inverse cell is filled with its
// character colour 14 and its dots come out in colour 1, not in its bg_colour 3.
TEST_F(CellMapTest, PaintsBackgroundGlyphAndInverse) {
    map_cell(4, 3).bg_pattern = 1;
    map_cell(4, 3).bg_colour = 3;
    store_cell_char(4, 3, 'A', 0, 14);
    map_cell(5, 3).bg_pattern = 1;
    map_cell(5, 3).bg_colour = 3;
    store_cell_char(5, 3, 'g', ATTR_INVERSE, 14);
    // Pattern 0 paints black whatever bg_colour says, so neither 12 nor the character colour 9 may
    // show.
    map_cell(6, 3).bg_pattern = 0;
    map_cell(6, 3).bg_colour = 12;
    store_cell_char(6, 3, 0, ATTR_INVERSE, 9);  // no character: no inverse fill
    redraw_rect(4, 3, 6, 3);
    // A glyph is 16 rows high and sits on rows 1 to 16 of the 18-row cell. The range test comes
    // first so that ascii_dot is not asked for row -1 or 16.
    auto glyph = [](uint8_t ch, int dx, int dy) { return dy >= 1 && dy <= 16 && ascii_dot(ch, dx, dy - 1); };
    expect_cell(4, 3, [&](int dx, int dy) { return glyph('A', dx, dy) ? 14 : 3; });
    expect_cell(5, 3, [&](int dx, int dy) { return glyph('g', dx, dy) ? 1 : 14; });
    expect_cell(6, 3, [](int, int) { return 0; });
}

// The trail cell paints both halves, in its own colour and attributes. The lead cell's colour 4
// must therefore not appear anywhere, and redrawing a lead cell alone wipes its half until the
// trail cell is redrawn.
TEST_F(CellMapTest, DoubleByteCharacterIsDrawnByItsTrailCell) {
    const uint16_t code = 0xD6D0;
    for (uint16_t c = 10; c <= 11; ++c) {
        map_cell(c, 5).bg_pattern = 1;
        map_cell(c, 5).bg_colour = 2;
    }
    store_cell_char(10, 5, 0xD6, ATTR_LEAD, 4);
    store_cell_char(11, 5, 0xD0, ATTR_TRAIL, 13);
    redraw_cell(10, 5);
    expect_cell(10, 5, [](int, int) { return 2; });  // the lead alone: background only
    redraw_cell(11, 5);
    // Half 0 is the left eight dot columns, half 1 the right. The inner lambda copies half because
    // it is called after this one has returned.
    auto want = [&](int half) {
        return [=](int dx, int dy) { return dy >= 1 && dy <= 16 && hanzi_dot(code, half * 8 + dx, dy - 1) ? 13 : 2; };
    };
    expect_cell(10, 5, want(0));
    expect_cell(11, 5, want(1));

    // Only the trail cell is made inverse, yet both halves must turn: colour 13 around dots in the
    // background colour 2.
    map_cell(11, 5).attr = ATTR_TRAIL | ATTR_INVERSE;
    redraw_cell(11, 5);
    auto inv = [&](int half) {
        return [=](int dx, int dy) { return dy >= 1 && dy <= 16 && hanzi_dot(code, half * 8 + dx, dy - 1) ? 2 : 13; };
    };
    expect_cell(10, 5, inv(0));
    expect_cell(11, 5, inv(1));
}

// A trail cell asks the font source for its left neighbour's byte and its own,
// whatever the two bytes are; in column 0 it has no left neighbour.
TEST_F(CellMapTest, TrailCellAsksForTheCodeOfBothBytes) {
    struct Case {
        uint8_t left, trail;
    } cases[] = {{0xD6, 0xD0}, {0xB0, 'z'}, {0xB0, 0x80}, {0xFE, 0xFF}, {'p', 0xA1}, {0x00, 0x19}};
    for (const Case& k : cases) {
        store_cell_char(20, 6, k.left, ATTR_LEAD, 4);
        store_cell_char(21, 6, k.trail, ATTR_TRAIL, 4);
        // The expected list has one entry, so the redraw must fetch exactly once. For 0xB0 and 'z'
        // the code is 0xB07A, and a zero left byte still counts, giving 0x0019.
        EXPECT_EQ(glyph_codes_fetched([] { redraw_cell(21, 6); }),
                  std::vector<uint16_t>{uint16_t(k.left << 8 | k.trail)})
            << std::hex << int(k.left) << " " << int(k.trail);
    }
    // The cell before this one in memory is column 79 of row 5, which a lookup to the left without
    // a column check would take as the lead byte.
    store_cell_char(0, 6, 0xA1, ATTR_TRAIL, 4);
    EXPECT_EQ(glyph_codes_fetched([] { redraw_cell(0, 6); }), std::vector<uint16_t>{});
}

// Two-pixel styles grow inwards: a bottom edge takes rows 16 and 17, a right edge columns 6 and 7.
// Where lines meet, the left line wins over both top and bottom.
TEST_F(CellMapTest, EdgesAndLinesOfTwoPixelStylesStayInsideTheCell) {
    // A thick solid frame edge at the bottom and right, lines of other styles.
    ScreenCell& c = map_cell(20, 6);
    c.frame_style = 7;
    c.frame_colour = 5;
    c.edge_bottom = c.edge_right = 1;
    ScreenCell& d = map_cell(22, 6);
    d.bottom_style = 7;
    d.bottom_colour = 6;
    d.top_style = 4;
    d.top_colour = 9;
    d.left_style = 4;
    d.left_colour = 10;
    redraw_rect(20, 6, 22, 6);
    expect_cell(20, 6, [](int dx, int dy) { return dy >= 16 || dx >= 6 ? 5 : 0; });
    expect_cell(22, 6, [](int dx, int dy) {
        if (dx == 0) return 10;  // left line drawn last
        if (dy == 0) return 9;
        return dy >= 16 ? 6 : 0;
    });
}

// Over a sample screen, any rectangle painted over and repainted from the map
// comes back exactly, characters cut by its edges included.
struct RepaintCase {
    uint8_t mode;
    int16_t shift;
    uint16_t c0, r0, c1, r1;
};
// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the one in TextScreen.
class RepaintFromMap : public TextScreen, public ::testing::WithParamInterface<RepaintCase> {};

TEST_P(RepaintFromMap, RestoresWhatTheMapDescribes) {
    const RepaintCase& k = GetParam();
    boot_screen(k.mode);
    // Set before the sample is painted, so that the first picture and the repaint use the same
    // shift.
    g_popup_shift = k.shift;
    fill_map_sample();
    // The rectangle's edges cut double-byte characters: a trail cell at c0 and a
    // lead cell at c1 on some row.
    bool trail_at_left = false, lead_at_right = false;
    // The two cuts may fall on different rows. For columns 5 to 6 and rows 6 to 9, the trail cells
    // at 5 are on several rows, but the only lead cell at 6 is on row 8.
    for (uint16_t r = k.r0; r <= k.r1; ++r) {
        trail_at_left |= (map_cell(k.c0, r).attr & ATTR_TRAIL) != 0;
        lead_at_right |= (map_cell(k.c1, r).attr & ATTR_LEAD) != 0;
    }
    // Without this check, a change to the sample could leave a case passing with no character cut.
    ASSERT_TRUE(trail_at_left && lead_at_right);
    const Shot before = Shot::take();
    const PixelPos p0 = cell_pixel(k.c0, k.r0), p1 = cell_pixel(k.c1, k.r1);
    // The corners are inclusive, so + 7 and + 17 reach the last pixel of the last cell. The halves
    // of cut characters outside the rectangle are not painted over, and must still match after the
    // repaint.
    fill_rect(p0.x, p0.y, int16_t(p1.x + 7), int16_t(p1.y + 17), 3, 11);
    redraw_rect(k.c0, k.r0, k.c1, k.r1);
    EXPECT_EQ(diff(Shot::take(), before), "");
}

// Columns 2.. hold "Ab" + hanzi at 4-5 + "c" + hanzi 7-8 and 9-10 (row r % 3 == 0);
// "\xD6\xD0\xCE\xC4" at 2-5 (r % 3 == 1); "12" + hanzi 4-5 and 6-7 (r % 3 == 2).
INSTANTIATE_TEST_SUITE_P(Screens, RepaintFromMap,
                         ::testing::Values(RepaintCase{VGA_MODE, 0, 5, 2, 9, 7}, RepaintCase{EGA_MODE, 0, 5, 2, 9, 7},
                                           RepaintCase{VGA_MODE, 3, 8, 3, 9, 11},
                                           RepaintCase{EGA_MODE, 3, 5, 6, 6, 9}));

TEST_F(CellMapTest, RepaintByPartsPaintsOnlyTheChosenSteps) {
    fill_map_sample();
    const Shot full = Shot::take();
    // Column 2 starts at x = 16 and column 19 ends at 159; row 3 starts at 18 * 3 + 3 = 57 and row
    // 5 ends at 93 + 17 = 110.
    fill_rect(16, 57, 159, 110, 1, 0);  // cells 2..19 of rows 3..5 blackened
    // Characters only: the black stays where the characters have no dots.
    redraw_rect_parts(2, 3, 19, 5, 0, 0, 0, 0, 1);
    const Shot chars = Shot::take();
    // Then everything but the characters, then characters again: the full picture.
    redraw_rect_parts(2, 3, 19, 5, 1, 1, 1, 1, 0);
    redraw_rect_parts(2, 3, 19, 5, 0, 0, 0, 0, 1);
    EXPECT_EQ(diff(Shot::take(), full), "");
    // A cell whose background is not black lost it in the characters-only pass.
    bool some_black = false;
    // The comparison above would also pass if the characters-only pass had painted backgrounds. A
    // pixel that is black in that picture and coloured in the full one shows that it did not.
    for (int x = 16; x < 160 && !some_black; ++x) some_black = chars.at(x, 58) == 0 && full.at(x, 58) != 0;
    EXPECT_TRUE(some_black);
}

TEST_F(CellMapTest, SetCellColoursClampsAndRepaints) {
    set_cell_colours(70, 3, 120, 3, 1, 12);
    EXPECT_EQ(map_cell(78, 3).bg_colour, 12);
    EXPECT_EQ(map_cell(79, 3).bg_colour, 0);  // clamped to the last usable column
    // Samples near the middle of each cell: 18 * 3 + 3 is the top of row 3, and + 4, + 8 moves
    // well inside it.
    EXPECT_EQ(pc::pixel_at(8 * 78 + 4, 18 * 3 + 3 + 8), 12);
    EXPECT_EQ(pc::pixel_at(8 * 79 + 4, 18 * 3 + 3 + 8), 0);
}

}  // namespace
