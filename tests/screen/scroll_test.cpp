// Scrolling and attribute changes: text moves, decorations stay, the screen is
// repainted from the map, and the cursor survives every operation.
#include <cstring>

#include "tests/screen/textscreen_fixture.h"

namespace {

using namespace textscreen_test;

class Scroll : public TextScreen {
protected:
    void SetUp() override {
        TextScreen::SetUp();
        fill_map_sample();
    }
};

// The text fields (byte, attribute nibble, colour) of a row.
std::vector<uint16_t> row_text(uint16_t row, uint16_t c0 = 0, uint16_t c1 = 79) {
    std::vector<uint16_t> v;
    for (uint16_t c = c0; c <= c1; ++c) v.push_back(get_cell_info(c, row));
    return v;
}
std::vector<uint16_t> row_rest(uint16_t row) {  // everything but the text, word by word
    std::vector<uint16_t> v;
    for (uint16_t c = 0; c < 80; ++c) {
        uint16_t w[4];
        std::memcpy(w, &map_cell(c, row), sizeof w);
        v.insert(v.end(), {w[0], uint16_t(w[1] & 0x0FFF), uint16_t(w[2] & 0xF000), w[3]});
    }
    return v;
}

// After a change the screen must be the map's own picture.
void expect_screen_is_map() {
    const Shot got = Shot::take();
    redraw_rect(0, 0, 79, g_screen_rows);
    EXPECT_EQ(diff(got, Shot::take()), "");
}

TEST_F(Scroll, UpMovesTextOnlyAndBlanksTheLastRow) {
    std::vector<std::vector<uint16_t>> text, rest;
    for (uint16_t r = 0; r < 25; ++r) {
        text.push_back(row_text(r));
        rest.push_back(row_rest(r));
    }
    scroll_up(1, 2, 40, 10);
    for (uint16_t r = 0; r < 25; ++r) {
        std::vector<uint16_t> want = text[r];
        if (r >= 2 && r <= 10)
            for (int c = 1; c <= 40; ++c) want[size_t(c)] = r == 10 ? uint16_t(' ' << 8) : text[size_t(r + 1)][size_t(c)];
        EXPECT_EQ(row_text(r), want) << "row " << r;
        EXPECT_EQ(row_rest(r), rest[r]) << "row " << r << ": decorations stay";
    }
    expect_screen_is_map();
}

TEST_F(Scroll, DownMovesTextOnlyAndBlanksTheFirstRow) {
    std::vector<std::vector<uint16_t>> text;
    for (uint16_t r = 0; r < 25; ++r) text.push_back(row_text(r));
    scroll_down(1, 2, 40, 10);
    for (uint16_t r = 0; r < 25; ++r) {
        std::vector<uint16_t> want = text[r];
        if (r >= 2 && r <= 10)
            for (int c = 1; c <= 40; ++c) want[size_t(c)] = r == 2 ? uint16_t(' ' << 8) : text[size_t(r - 1)][size_t(c)];
        EXPECT_EQ(row_text(r), want) << "row " << r;
    }
    expect_screen_is_map();
    // From row 0: row 0's text moves down as well.
    store_cell_text(0, 0, "top", 0, 15);
    const auto top = row_text(0, 0, 10);
    scroll_down(0, 0, 10, 3);
    EXPECT_EQ(row_text(1, 0, 10), top);
}

TEST_F(Scroll, ShiftsAreUnclampedAndMapOnly) {
    const Shot before = Shot::take();
    store_cell_text(70, 20, "wxyz", 0, 3);
    store_cell_char(79, 20, 'q', 0, 3);  // a column clamping would not reach
    shift_rows_up(70, 19, 79, 20);
    EXPECT_EQ(get_cell_info(73, 19) >> 8, 'z');
    EXPECT_EQ(get_cell_info(79, 19) >> 8, 'q');
    EXPECT_EQ(get_cell_info(73, 20) >> 8, 'z');  // the last row keeps its text
    shift_rows_down(70, 23, 79, 24);             // the map's last row: nothing beyond it
    EXPECT_EQ(diff(Shot::take(), before), "");
}

TEST_F(Scroll, AttributeChangesKeepTheDoubleByteFlags) {
    // Row 7 holds "\xD6\xD0\xCE\xC4 ascii ..." from column 2.
    set_text_colour(2, 7, 8, 7, 11);
    for (uint16_t c = 2; c <= 8; ++c) EXPECT_EQ(map_cell(c, 7).char_colour, 11);
    EXPECT_EQ(map_cell(2, 7).attr, ATTR_LEAD);
    EXPECT_EQ(map_cell(3, 7).attr, ATTR_TRAIL);
    expect_screen_is_map();
    set_text_attr(2, 7, 8, 7, ATTR_INVERSE | ATTR_TRAIL | ATTR_LEAD);
    EXPECT_EQ(map_cell(2, 7).attr, ATTR_LEAD | ATTR_INVERSE);
    EXPECT_EQ(map_cell(3, 7).attr, ATTR_TRAIL | ATTR_INVERSE);
    EXPECT_EQ(map_cell(7, 7).attr, ATTR_INVERSE);
    // Inverse: the cell is solid in the character colour.
    const PixelPos p = cell_pixel(7, 7);
    EXPECT_EQ(pc::pixel_at(p.x, p.y), 11);
    expect_screen_is_map();
    set_text_attr(2, 7, 8, 7, 0);
    EXPECT_EQ(map_cell(2, 7).attr, ATTR_LEAD);
    EXPECT_EQ(map_cell(7, 7).attr, 0);
    set_text_attr_colour(2, 7, 8, 7, ATTR_MARK, 5);
    EXPECT_EQ(get_cell_info(3, 7) & 0xFF, 0x50 | ATTR_TRAIL | ATTR_MARK);
    expect_screen_is_map();
    // set_char_attrs by itself: either part, no repaint.
    const Shot before = Shot::take();
    set_char_attrs(2, 7, 8, 7, 0xA2, SET_COLOUR);
    EXPECT_EQ(get_cell_info(3, 7) & 0xFF, 0xA0 | ATTR_TRAIL | ATTR_MARK);
    set_char_attrs(2, 7, 8, 7, 0x02, SET_ATTR_BITS);
    EXPECT_EQ(get_cell_info(3, 7) & 0xFF, 0xA0 | ATTR_TRAIL | ATTR_INVERSE);
    EXPECT_EQ(diff(Shot::take(), before), "");
}

TEST_F(Scroll, ClearTextKeepsBackgroundsAndLines) {
    const auto rest = row_rest(4);
    clear_text_rect(0, 4, 79, 4);
    EXPECT_EQ(row_text(4, 0, 78), std::vector<uint16_t>(79, 0));
    EXPECT_EQ(row_rest(4), rest);
    expect_screen_is_map();
}

TEST_F(Scroll, ClearDecorationsKeepsTheText) {
    map_cell(79, 5).bg_pattern = 1;  // column 79 is beyond the clamp: kept
    map_cell(79, 5).bg_colour = 4;
    const auto text = row_text(5);
    clear_decorations();
    EXPECT_EQ(row_text(5), text);
    EXPECT_EQ(map_cell(10, 5).bg_pattern, 0);
    EXPECT_EQ(map_cell(79, 5).bg_colour, 4);
    EXPECT_EQ(map_cell(4, 3).top_style, 0);
    expect_screen_is_map();
}

TEST_F(Scroll, EveryOperationKeepsTheCursor) {
    struct Op {
        const char* name;
        std::function<void()> run;
    };
    const Op ops[] = {
        {"scroll_up", [] { scroll_up(1, 2, 40, 10); }},
        {"scroll_down", [] { scroll_down(1, 2, 40, 10); }},
        {"scroll_up cut", [] { scroll_up(5, 2, 9, 10); }},
        {"clear_text_rect", [] { clear_text_rect(3, 3, 6, 5); }},
        {"set_text_attr", [] { set_text_attr(2, 2, 30, 9, ATTR_INVERSE); }},
        {"set_text_colour", [] { set_text_colour(2, 2, 30, 9, 4); }},
        {"set_text_attr_colour", [] { set_text_attr_colour(2, 2, 30, 9, 0, 12); }},
        {"clear_decorations", [] { clear_decorations(); }},
    };
    // The cursor on plain cells, on lead and trail cells, whose shape the
    // scrolling changes, and outside the rectangle.
    const std::pair<uint16_t, uint16_t> spots[] = {{9, 3}, {4, 4}, {5, 5}, {7, 6}, {50, 3}};
    for (const auto& [col, row] : spots)
        for (const Op& op : ops) {
            boot_screen(VGA_MODE);
            fill_map_sample();
            move_cursor(col, row);
            show_cursor();
            expect_cursor_kept(op.run, std::string(op.name) + " at " + std::to_string(col) + "," + std::to_string(row));
            EXPECT_EQ(g_cursor_shown, 1);
        }
}

}  // namespace
