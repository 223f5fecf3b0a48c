// Text drawn straight onto the screen: glyph placement, byte counts, labels with
// their alignments and byte limits, buttons, the highlight bar, malformed text.
#include <cstring>
#include <memory>

#include "tests/screen/textscreen_fixture.h"

namespace {

using namespace textscreen_test;

class Text : public TextScreen {};

// Leftmost and rightmost x of colour c in pixel rows y0..y1, or {-1, -1}.
std::pair<int, int> extent(int c, int y0, int y1) {
    int lo = -1, hi = -1;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < 640; ++x)
            if (pc::pixel_at(x, y) == c) {
                if (lo < 0 || x < lo) lo = x;
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

// Dots of glyph `ch` (ASCII) or `code` (hanzi) at (x, y) in colour c, checked
// exactly: every dot set, every non-dot pixel of the glyph box not c.
void expect_ascii_at(int x, int y, uint8_t ch, int c) {
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 8; ++dx)
            ASSERT_EQ(pc::pixel_at(x + dx, y + dy) == c, ascii_dot(ch, dx, dy)) << "'" << ch << "' +" << dx << ",+" << dy;
}
void expect_hanzi_at(int x, int y, uint16_t code, int c) {
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx)
            ASSERT_EQ(pc::pixel_at(x + dx, y + dy) == c, hanzi_dot(code, dx, dy)) << std::hex << code << " +" << dx << ",+" << dy;
}
void expect_nothing_in(int x0, int y0, int x1, int y1, int c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) ASSERT_NE(pc::pixel_at(x, y), c) << x << "," << y;
}

TEST_F(Text, DrawsAsciiAndDoubleByteCharactersOneAfterAnother) {
    EXPECT_EQ(draw_text_px(101, 40, "ab\xD6\xD0" "c", 12), 5);
    expect_ascii_at(101, 40, 'a', 12);
    expect_ascii_at(109, 40, 'b', 12);
    expect_hanzi_at(117, 40, 0xD6D0, 12);
    expect_ascii_at(133, 40, 'c', 12);
    // At a cell: the glyph tops one pixel below the cell's top.
    EXPECT_EQ(draw_text_at(20, 6, "\xCE\xC4", 10), 2);
    expect_hanzi_at(160, 18 * 6 + 3 + 1, 0xCEC4, 10);
}

TEST_F(Text, MalformedTextStopsAtItsZero) {
    // A lone lead byte before the zero, with a valid character behind the zero.
    const char tail[] = "A\xB0\0\xB0\xA1";
    auto buf = std::make_unique<char[]>(sizeof tail);
    std::memcpy(buf.get(), tail, sizeof tail);
    EXPECT_EQ(draw_text_px(200, 100, buf.get(), 14), 2);
    expect_ascii_at(200, 100, 'A', 14);
    expect_nothing_in(208, 100, 639, 115, 14);
    // The same in a label: nothing beyond the zero, nothing outside the box.
    const char label[] = "\xB0\xA1\xB0";
    draw_label(10, 10, 20, 10, label, 14, LABEL_SUNKEN, ALIGN_LEFT);
    const PixelPos p = cell_pixel(10, 10);
    expect_hanzi_at(p.x + 8, p.y + 1, 0xB0A1, 14);
    expect_nothing_in(p.x + 24, p.y, 639, p.y + 17, 14);
}

// A lead byte takes the byte after it as its trail whatever that byte is, and the
// font source is asked for the code the two make; only the zero ends the text.
TEST_F(Text, LeadByteJoinsWithWhateverByteFollows) {
    struct Case {
        const char* text;
        int16_t bytes;
        std::vector<uint16_t> codes;
        int ascii_x;  // where the 'c' after the pair lands, from the start
    } cases[] = {
        {"\xB0z" "c", 3, {0xB07A}, 16},      {"\xB0\x80" "c", 3, {0xB080}, 16},
        {"\xB0\xFF" "c", 3, {0xB0FF}, 16},   {"\xB0\xA0" "c", 3, {0xB0A0}, 16},
        {"\xFE\x0A" "c", 3, {0xFE0A}, 16},   {"\xB0\x01" "c", 3, {0xB001}, 16},
        {"\xB0" "1\xB0\xA1" "c", 5, {0xB031, 0xB0A1}, 32},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(k.text)));
        boot_screen(VGA_MODE);
        int16_t n = 0;
        EXPECT_EQ(glyph_codes_fetched([&] { n = draw_text_px(200, 200, k.text, 14); }), k.codes);
        EXPECT_EQ(n, k.bytes);
        expect_nothing_in(200, 200, 215, 215, 14);  // codes outside the table are blank
        if (k.codes.size() > 1) expect_hanzi_at(216, 200, k.codes[1], 14);
        expect_ascii_at(200 + k.ascii_x, 200, 'c', 14);
    }
    // In a label the same, and the limit still leaves out a pair it would cut.
    boot_screen(VGA_MODE);
    const PixelPos p = cell_pixel(10, 10);
    EXPECT_EQ(glyph_codes_fetched([] { draw_label(10, 10, 20, 10, "\xB0z\xB0\xA1", 14, LABEL_SUNKEN, ALIGN_LEFT); }),
              (std::vector<uint16_t>{0xB07A, 0xB0A1}));
    expect_hanzi_at(p.x + 24, p.y + 1, 0xB0A1, 14);
    EXPECT_EQ(glyph_codes_fetched([] { draw_label(10, 12, 12, 12, "a\xB0z", 14, LABEL_SUNKEN, ALIGN_LEFT); }),
              std::vector<uint16_t>{});
    expect_nothing_in(cell_pixel(10, 12).x + 16, cell_pixel(10, 12).y, 639, cell_pixel(10, 12).y + 17, 14);
}

TEST_F(Text, DrawCharPairsBytesAcrossCalls) {
    draw_char_px(30, 4, 0xB2, 11);
    EXPECT_EQ(g_lead_pending, 1);
    EXPECT_EQ(extent(11, 0, 479).first, -1);  // the lead alone draws nothing
    draw_char_px(31, 4, 0xE2, 11);
    EXPECT_EQ(g_lead_pending, 0);
    EXPECT_EQ(g_pending_lead_byte, 0);
    const PixelPos p = cell_pixel(30, 4);
    expect_hanzi_at(p.x, p.y + 1, 0xB2E2, 11);
    draw_char_px(40, 4, 'Q', 9);
    expect_ascii_at(320, p.y + 1, 'Q', 9);
}

struct AlignCase {
    int16_t align;
    int first_x_from_left;  // where the first glyph cell starts, from the box's left pixel
    int bytes;              // how many bytes are drawn
};
class LabelAlign : public TextScreen, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(LabelAlign, PlacesTextAndHonoursTheByteLimit) {
    const AlignCase& k = GetParam();
    // Columns 18..34: w = 17.
    const char* text = k.bytes > 16 ? "MMMMMMMMMMMMMMMMMMMMM" : "MMMMMMMMMMMMMM";
    draw_label(18, 5, 34, 6, text, 4, LABEL_RAISED, k.align);
    const PixelPos p = cell_pixel(18, 5);
    const auto [lo, hi] = extent(4, p.y, p.y + 17);
    int first_dot = 8, last_dot = 0;
    for (int dx = 0; dx < 8; ++dx)
        for (int dy = 0; dy < 16; ++dy)
            if (ascii_dot('M', dx, dy)) {
                first_dot = std::min(first_dot, dx);
                last_dot = std::max(last_dot, dx);
            }
    const int drawn = std::min<int>(k.bytes, int(std::strlen(text)));
    EXPECT_EQ(lo, p.x + k.first_x_from_left + first_dot);
    EXPECT_EQ(hi, p.x + k.first_x_from_left + 8 * (drawn - 1) + last_dot);
    // The box: face, light top/left, dark bottom/right on its outermost pixels.
    const PixelPos q = cell_pixel(34, 6);
    EXPECT_EQ(pc::pixel_at(p.x + 3, p.y), 15);
    EXPECT_EQ(pc::pixel_at(p.x, p.y + 20), 15);
    EXPECT_EQ(pc::pixel_at(p.x + 3, q.y + 17), 0);
    EXPECT_EQ(pc::pixel_at(q.x + 7, p.y + 5), 0);
    EXPECT_EQ(pc::pixel_at(p.x + 3, q.y + 10), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, LabelAlign,
    ::testing::Values(AlignCase{ALIGN_CENTRE, 12, 14}, AlignCase{ALIGN_LEFT, 8, 14},
                      AlignCase{ALIGN_RIGHT, 17 * 8 - 8 - 14 * 8, 14},
                      // 21 bytes centred over 17 cells: 16 pixels left of the box, cut after 17.
                      AlignCase{ALIGN_CENTRE, -16, 17}, AlignCase{ALIGN_LEFT, 8, 16}));

TEST_F(Text, LabelLeavesOutACharacterStraddlingTheLimit) {
    // Width 5, left aligned: limit 4 bytes; the third character's lead has index 4.
    draw_label(10, 8, 14, 8, "\xB0\xA1\xB0\xA2\xB0\xA3", 1, LABEL_SUNKEN, ALIGN_LEFT);
    const PixelPos p = cell_pixel(10, 8);
    expect_hanzi_at(p.x + 8, p.y + 1, 0xB0A1, 1);
    expect_hanzi_at(p.x + 24, p.y + 1, 0xB0A2, 1);
    expect_nothing_in(p.x + 40, p.y, 639, p.y + 17, 1);
    EXPECT_EQ(pc::pixel_at(p.x + 1, p.y + 5), 8);  // sunken face
    // Width 4, centred: limit 4; a character whose trail index is 4 is left out.
    draw_label(10, 12, 13, 12, "a\xB0\xA1\xB0\xA2", 2, LABEL_SUNKEN, ALIGN_CENTRE);
    const PixelPos c = cell_pixel(10, 12);
    expect_hanzi_at(c.x - 4 + 8, c.y + 1, 0xB0A1, 2);
    expect_nothing_in(c.x - 4 + 24, c.y, 639, c.y + 17, 2);
}

TEST_F(Text, ButtonsFrameTheTextOneCellWide) {
    const int16_t n = draw_raised_button(10, 3, "OK");
    EXPECT_EQ(n, 2);
    const PixelPos p = cell_pixel(10, 3);
    EXPECT_EQ(pc::pixel_at(p.x - 8, p.y + 5), 15);
    EXPECT_EQ(pc::pixel_at(p.x + 23, p.y + 5), 0);
    EXPECT_EQ(pc::pixel_at(p.x - 7, p.y), 15);
    EXPECT_EQ(pc::pixel_at(p.x - 7, p.y + 17), 0);
    EXPECT_EQ(pc::pixel_at(p.x + 22, p.y + 16), 7);
    EXPECT_EQ(pc::pixel_at(p.x + 24, p.y + 5), 0);  // outside: untouched black
    // Embossed: black copy one pixel right and down, over the white.
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 8; ++dx)
            if (ascii_dot('O', dx, dy)) {
                EXPECT_EQ(pc::pixel_at(p.x + dx + 1, p.y + dy + 2), 0);
            }
    EXPECT_EQ(draw_sunken_button(10, 8, "\xB0\xA1"), 2);
    const PixelPos s = cell_pixel(10, 8);
    EXPECT_EQ(pc::pixel_at(s.x - 8, s.y + 5), 0);
    EXPECT_EQ(pc::pixel_at(s.x + 23, s.y + 5), 15);
    EXPECT_EQ(pc::pixel_at(s.x + 3, s.y + 17), 15);
    int face = 0;
    for (int x = s.x - 7; x < s.x + 23; ++x) face += pc::pixel_at(x, s.y + 8) == 8;
    EXPECT_GT(face, 0);
}

TEST_F(Text, HighlightBarTwiceRestoresTheScreen) {
    fill_map_sample();
    const Shot before = Shot::take();
    highlight_bar(4, 3, 20, 4);
    const PixelPos p = cell_pixel(4, 3), q = cell_pixel(20, 4);
    const Shot lit = Shot::take();
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= p.x && x <= q.x + 7 && y >= p.y && y <= q.y + 17;
            ASSERT_EQ(lit.at(x, y), inside ? 15 - before.at(x, y) : before.at(x, y)) << x << "," << y;
        }
    highlight_bar(4, 3, 20, 4);
    EXPECT_EQ(diff(Shot::take(), before), "");
}

}  // namespace
