// The XOR cursor and character writing: the block always matches the cell under
// it and is shown exactly when it was, whatever is written around it.
#include <cstring>
#include <random>

#include "pc/caret.h"
#include "tests/screen/textscreen_fixture.h"

namespace {

using namespace textscreen_test;

// The screen must be the map's own picture, with the cursor block inverted when
// it is shown. Only for maps without broken double-byte pairs.
void expect_map_and_cursor(const std::string& where) {
    const Saved now = save_state();
    const Shot got = Shot::take();
    g_cursor_shown = 0;
    redraw_rect(0, 0, 79, g_screen_rows);
    Shot want = Shot::take();
    if (now.shown) invert_cursor_block(want, now.col, now.row);
    EXPECT_EQ(diff(got, want), "") << where;
    restore_state(now);
}

class Cursor : public TextScreen {
protected:
    void SetUp() override {
        TextScreen::SetUp();
        fill_map_sample();
    }
};

TEST_F(Cursor, ShowHideAndMoveAreIdempotent) {
    const Shot clean = Shot::take();
    move_cursor(7, 3);  // hidden: only the position changes
    EXPECT_EQ(diff(Shot::take(), clean), "");
    show_cursor();
    show_cursor();
    expect_map_and_cursor("shown twice");
    move_cursor(4, 3);  // the lead cell of a double-byte character: 16 pixels
    expect_map_and_cursor("on a lead cell");
    move_cursor(5, 3);  // its trail cell: the same 16 pixels
    expect_map_and_cursor("on a trail cell");
    hide_cursor();
    hide_cursor();
    EXPECT_EQ(diff(Shot::take(), clean), "");
}

// The caret the host reads is the block the cursor covers while it is shown.
TEST_F(Cursor, TheCaretIsTheShownBlock) {
    auto caret_is = [](int x0, int y0, int x1, int y1) {
        const pc::Caret c = pc::caret();
        return c.shown && c.x0 == x0 && c.y0 == y0 && c.x1 == x1 && c.y1 == y1;
    };
    move_cursor(6, 3);  // a single-byte character
    EXPECT_FALSE(pc::caret().shown) << "hidden";
    show_cursor();
    const PixelPos at = cell_pixel(6, 3);
    EXPECT_TRUE(caret_is(at.x, at.y, at.x + 7, at.y + 17));
    move_cursor(4, 3);  // a lead cell: both halves of the character
    const PixelPos lead = cell_pixel(4, 3);
    EXPECT_TRUE(caret_is(lead.x, lead.y, lead.x + 15, lead.y + 17));
    hide_cursor();
    EXPECT_FALSE(pc::caret().shown);
}

TEST_F(Cursor, PutCharPairsBytesAndGrowsTheCursor) {
    clear_text_rect(10, 5, 20, 5);
    move_cursor(10, 5);
    show_cursor();
    const PixelPos p = cell_pixel(10, 5);
    put_char(10, 5, 0xD6, 0, 12);
    EXPECT_EQ(g_lead_pending, 1);
    EXPECT_EQ(map_cell(10, 5).attr, ATTR_LEAD);
    expect_map_and_cursor("after the lead byte");
    put_char(11, 5, 0xD0, 0, 12);
    EXPECT_EQ(g_lead_pending, 0);
    EXPECT_EQ(map_cell(11, 5).attr, ATTR_TRAIL);
    expect_map_and_cursor("after the trail byte");
    hide_cursor();
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx)
            if (hanzi_dot(0xD6D0, dx, dy)) {
                ASSERT_EQ(pc::pixel_at(p.x + dx, p.y + 1 + dy), 12);
            }
}

// Random writing around the cursor: ASCII and whole double-byte characters,
// overwriting halves of others, strings, rectangles; the cursor moving, shown or not.
TEST_F(Cursor, AnyWritingLeavesTheBlockIntact) {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    move_cursor(8, 4);
    show_cursor();
    for (int step = 0; step < 160 && !HasFailure(); ++step) {
        const uint16_t row = uint16_t(pick(3, 5));
        const uint16_t col = uint16_t(pick(4, 12));
        const uint8_t a = uint8_t(pick('a', 'z')), lead = uint8_t(pick(0xB0, 0xD7)), trail = uint8_t(pick(0xA1, 0xFE));
        const uint16_t attr = uint16_t(pick(0, 3));
        const int16_t colour = int16_t(pick(0, 15));
        std::function<void()> op;
        switch (pick(0, 4)) {
            case 0: op = [=] { put_char(col, row, a, attr, colour); }; break;
            case 1:
                op = [=] {
                    put_char(col, row, lead, attr, colour);
                    put_char(uint16_t(col + 1), row, trail, attr, colour);
                };
                break;
            case 2: op = [=] { put_string(col, row, "x\xB1\xED" "y", ATTR_INVERSE, 10); }; break;
            case 3:
                op = [=] { put_text_rect(col, row, uint16_t(col + 4), uint16_t(row + 1), "a\xB0\xA1\nbc\xB2\xE2", 9, 0, 14); };
                break;
            default:
                move_cursor(uint16_t(pick(3, 13)), row);
                if (pick(0, 3) == 0) hide_cursor(); else show_cursor();
                continue;
        }
        expect_cursor_kept(op, "step " + std::to_string(step));
    }
}

TEST_F(Cursor, OverwritingAHalfOfTheCharacterUnderTheCursor) {
    // The cursor on a lead cell covers the trail cell too: writing into that
    // trail cell, or the lead cell, must not leave half an inverted block.
    put_string(30, 6, "\xB0\xA1", 0, 15);
    move_cursor(30, 6);
    show_cursor();
    expect_cursor_kept([] { put_char(31, 6, 'q', 0, 15); }, "trail overwritten");  // block stays 16 wide
    put_string(30, 6, "\xB0\xA1", 0, 15);
    move_cursor(31, 6);
    expect_cursor_kept([] { put_char(30, 6, 'p', 0, 15); }, "lead overwritten");
    // A character begun in the trail cell: its trail's repaint takes in the cell
    // the block still covers, and the cursor hides after it as if never shown.
    for (uint16_t at : {30, 31}) {
        SCOPED_TRACE(at);
        put_string(30, 6, "\xB0\xA1 ", 0, 15);
        move_cursor(at, 6);
        show_cursor();
        expect_cursor_kept([] { put_string(31, 6, "\xB1\xED", 0, 15); }, "a character one column right");
        hide_cursor();
        const Shot got = Shot::take();
        put_string(30, 6, "\xB0\xA1 ", 0, 15);
        put_string(31, 6, "\xB1\xED", 0, 15);
        EXPECT_EQ(diff(got, Shot::take()), "") << "hidden after it";
    }
}

TEST_F(Cursor, PutTextRectLayout) {
    struct Case {
        uint16_t c0, r0, c1, r1;
        const char* text;
        int16_t length;
        const char* want;  // the rectangle's character bytes, row after row
    };
    const Case cases[] = {
        {0, 3, 9, 3, "abcdefghijkl", 12, "abcdefghij"},
        {0, 3, 1, 4, "xyz", 3, "xyz "},
        {0, 3, 3, 4, "ab\ncd", 5, "ab\x19 cd  "},                 // newline stored as 19h; rest of row kept
        {0, 3, 2, 4, "a\xB0\xA1\xB0\xA2", 5, "a\xB0\xA1\xB0\xA2 "},  // fits exactly
        {0, 3, 2, 4, "ab\xB0\xA1", 4, "ab \xB0\xA1 "},               // lead in last column moves down
        {0, 3, 3, 3, "a\xB0z", 3, "a\xB0z "},                       // any byte after a lead is its trail
        {0, 3, 4, 3, "\xB0\x80\xB0\xFF", 4, "\xB0\x80\xB0\xFF "},
        {0, 3, 3, 4, "\xB0\na", 3, "\xB0\x19  a   "},                 // a newline too, then the next row
        {0, 3, 3, 3, "a\xB0", 2, "a   "},                          // cut by the length: no half character
        {0, 3, 3, 3, "a\xB0z", 2, "a   "},
        {0, 3, 3, 3, "ab", -4, "    "},
    };
    for (const Case& k : cases) {
        g_cell_map = CellMap{};
        // What a newline's row keeps: mark it beforehand.
        for (uint16_t c = 0; c <= 9; ++c) store_cell_char(c, 3, ' ', 0, 0);
        EXPECT_EQ(put_text_rect(k.c0, k.r0, k.c1, k.r1, k.text, k.length, ATTR_MARK, 6), 1);
        std::string got;
        for (uint16_t r = k.r0; r <= k.r1; ++r)
            for (uint16_t c = k.c0; c <= k.c1; ++c) got += char(map_cell(c, r).ch);
        EXPECT_EQ(got, std::string(k.want)) << k.text;
        EXPECT_EQ(g_lead_pending, 0);
        // Nothing outside the rectangle.
        for (uint16_t r = 0; r < MAP_ROWS; ++r)
            for (uint16_t c = 0; c < MAP_COLUMNS; ++c)
                if (r < k.r0 || r > k.r1 || c < k.c0 || c > k.c1) {
                    ASSERT_EQ(map_cell(c, r).ch, r == 3 && c <= 9 ? ' ' : 0) << c << "," << r;
                }
    }
}

TEST_F(Cursor, PutTextRectPairsALeadWithWhateverByteFollows) {
    put_text_rect(0, 3, 5, 3, "\xB0z\xB1\x01" "c", 5, 0, 6);
    const char* want = "\xB0z\xB1\x01" "c ";
    const uint16_t want_attr[] = {ATTR_LEAD, ATTR_TRAIL, ATTR_LEAD, ATTR_TRAIL, 0, 0};
    for (uint16_t c = 0; c <= 5; ++c) {
        EXPECT_EQ(map_cell(c, 3).ch, uint8_t(want[c])) << c;
        EXPECT_EQ(map_cell(c, 3).attr, want_attr[c]) << c;
    }
    // The screen is the map's picture: no ASCII 'z' beside an empty cell.
    expect_map_and_cursor("after the rectangle");
    const PixelPos p = cell_pixel(1, 3);
    for (int y = p.y; y <= p.y + 17; ++y)
        for (int x = p.x; x < p.x + 8; ++x) ASSERT_NE(pc::pixel_at(x, y), 6) << x << "," << y;
}

TEST_F(Cursor, PutTextRectKeepsTheCursorAsItWas) {
    for (int shown = 0; shown <= 1; ++shown) {
        move_cursor(6, 4);
        if (shown)
            show_cursor();
        else
            hide_cursor();
        expect_cursor_kept([] { put_text_rect(4, 3, 12, 5, "\xB0\xA1xy\xB0\xA2z", 7, ATTR_INVERSE, 3); },
                           shown ? "shown" : "hidden");
        EXPECT_EQ(g_cursor_shown, shown);
        expect_map_and_cursor(shown ? "shown" : "hidden");
    }
}

TEST_F(Cursor, StoreTextRectFillsTheMapOnly) {
    const Shot before = Shot::take();
    map_cell(20, 3).bg_colour = 6;
    map_cell(20, 3).top_style = 4;
    const char text[] = "a\xB0\xA1\xB0\xA2" "b";
    store_text_rect(20, 3, 23, 4, text, ATTR_INVERSE | ATTR_LEAD | ATTR_MARK, 9);
    EXPECT_EQ(diff(Shot::take(), before), "");
    const char* want = "a\xB0\xA1 \xB0\xA2" "b ";
    const uint16_t want_attr[] = {3, 11, 7, 3, 11, 7, 3, 3};
    for (int i = 0; i < 8; ++i) {
        const uint16_t c = uint16_t(20 + i % 4), r = uint16_t(3 + i / 4);
        EXPECT_EQ(map_cell(c, r).ch, uint8_t(want[i])) << i;
        EXPECT_EQ(map_cell(c, r).attr, want_attr[i]) << i;
        EXPECT_EQ(map_cell(c, r).char_colour, 9) << i;
    }
    EXPECT_EQ(map_cell(20, 3).bg_colour, 6);
    EXPECT_EQ(map_cell(20, 3).top_style, 4);
    // Malformed: a lead byte with no trail, at the end and before an ASCII byte,
    // never reads past the zero (a valid character waits behind it).
    const char bad[] = "\xB0" "z\xB1\0\xB0\xA1";
    auto buf = std::make_unique<char[]>(sizeof bad);
    std::memcpy(buf.get(), bad, sizeof bad);
    store_text_rect(30, 3, 35, 3, buf.get(), 0, 4);
    std::string got;
    for (uint16_t c = 30; c <= 35; ++c) got += char(map_cell(c, 3).ch);
    EXPECT_EQ(got, " z    ");
    for (uint16_t c = 30; c <= 35; ++c) EXPECT_EQ(map_cell(c, 3).attr & (ATTR_LEAD | ATTR_TRAIL), 0) << c;
}

}  // namespace
