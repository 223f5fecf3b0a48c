// Glyph drawing and column images, read back from the emulated planes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/resident.h"
#include "pc/vga.h"
#include "screen/screen.h"
#include "tests/support/files.h"

namespace {

constexpr uint16_t HUAN = 0xBBB7;  // 环

// The order matters. The machine is reset before any font is loaded into it, and fetch_font_vector
// comes last because it reads the vector that must already point at the loaded ASCII font. System
// 'z' gets its fetch routine assigned directly, while the others go through select_font_source.
void boot(char system) {
    pc::use_builtin_fonts();
    pc::reset_machine();
    pc::load_ascii_font();
    if (system == 'z') pc::load_int7a_system();
    else pc::load_chinese_system(system);
    reset_font_source();
    if (system == 'z') g_font_source.fetch = fetch_glyph_int7a;
    else select_font_source(system);
    fetch_font_vector();
}

// A background whose colour changes from dot to dot and from byte to byte, so a
// write that loses the latches or its mask shows.
uint8_t background(int x, int y) { return uint8_t((x * 7 + y * 3 + x / 8) % 16); }

// Paints whole bytes, so the area can grow by up to seven pixels on either side: x0 = 3 with w =
// 48 fills bytes 0 to 6, pixels 0 to 55. That does no harm, because background() depends on
// absolute coordinates. Columns are clipped to the 80 bytes of a row, but rows are not clipped, so
// y0 must not be negative.
void paint_background(int x0, int y0, int w, int h) {
    int first = x0 < 0 ? 0 : x0 / 8, last = x0 + w > 640 ? 79 : (x0 + w - 1) / 8;
    for (int y = y0; y < y0 + h; ++y)
        for (int bx = first; bx <= last; ++bx)
            for (int p = 0; p < 4; ++p) {
                uint8_t v = 0;
                // Bit p of each pixel's colour goes to plane p, with the leftmost pixel in the top
                // bit. The bytes are stored straight into the planes, so the background does not
                // depend on the drawing code under test.
                for (int i = 0; i < 8; ++i)
                    if ((background(bx * 8 + i, y) >> p) & 1) v = uint8_t(v | (0x80 >> i));
                pc::set_plane_byte(p, uint16_t(y * 80 + bx), v);
            }
}

using DotFn = bool (*)(uint16_t, int, int);
// The reference glyph has two bytes a row, left half first. Row 3, column 10 is byte 3 * 2 + 1 =
// 7, shifted right by 7 - 2 = 5.
bool hanzi_dot(uint16_t code, int c, int r) { return (pc::gb2312_glyph(code)[r * 2 + c / 8] >> (7 - c % 8)) & 1; }
bool ascii_dot(uint16_t ch, int c, int r) { return (pc::ascii_glyph(uint8_t(ch))[r] >> (7 - c % 8)) & 1; }

// Every pixel of the area around a glyph at (x, y): colour on its dots, the
// background elsewhere. Writes a PNG and reports the first mismatch.
::testing::AssertionResult drew_exactly(const char* name, int x, int y, int width, DotFn dot, uint16_t code,
                                        uint8_t colour) {
    // The margin of 2 rows and 10 columns is wider than one byte, so a write to a neighbouring
    // byte is caught. Callers must have painted at least this area first. They paint from x - 16
    // for 48 columns and from y - 2 for 20 rows, which covers it for both glyph widths.
    for (int py = y - 2; py < y + 18; ++py)
        for (int px = x - 10; px < x + width + 10; ++px) {
            // Glyphs at x = 0 and x = 624 have margins beyond the screen's edges. Those columns
            // have no pixel in this row, so they are skipped.
            if (px < 0 || px >= 640) continue;
            bool inside = px >= x && px < x + width && py >= y && py < y + 16;
            // The inside test must come first: it keeps dot() from being asked for rows or columns
            // the glyph does not have.
            uint8_t want = inside && dot(code, px - x, py - y) ? colour : background(px, py);
            uint8_t got = pc::pixel_at(px, py);
            if (got != want) {
                pc::write_png(test_support::png_path(name));
                return ::testing::AssertionFailure() << name << ": pixel (" << px << "," << py << ") is "
                                                     << int(got) << ", want " << int(want);
            }
        }
    return ::testing::AssertionSuccess();
}

// At rest, set/reset is disabled, the bit mask passes all eight bits and the map mask enables all
// four planes. With anything else left behind, a later plain write to video memory would be masked
// or recoloured.
void expect_rest_state() {
    EXPECT_EQ(pc::gc_register(0x01), 0x00);
    EXPECT_EQ(pc::gc_register(0x08), 0xFF);
    EXPECT_EQ(pc::seq_register(0x02), 0x0F);
}

TEST(Glyphs, AsciiGlyphChangesOnlyItsDotsAtAnyX) {
    boot('6');
    const uint8_t chars[] = {'A', 0x19, 'g', 0xDB};
    int n = 0;
    // 16 and 24 are byte-aligned. 19 shifts the glyph by 3 bits, and 23 and 31 shift it by 7,
    // leaving one column in the first byte and seven in the next.
    for (int x : {16, 19, 23, 24, 31}) {
        for (uint8_t ch : chars) {
            // The twenty glyphs share ten rows, y = 20 to 200, so each one repaints its background
            // before drawing. The increment here also feeds the colour below, which runs through
            // 15 - n % 15 and so stays within 1 to 15, never 0.
            int y = 20 + 20 * (n++ % 10);
            paint_background(x - 16, y - 2, 48, 20);
            uint8_t colour = uint8_t(15 - n % 15);
            draw_ascii_glyph(int16_t(x), int16_t(y), int16_t(ch | 0x100), colour);  // ch mod 256
            EXPECT_TRUE(drew_exactly("ascii", x, y, 8, ascii_dot, ch, colour)) << "x " << x << " ch " << int(ch);
        }
    }
    expect_rest_state();
}

TEST(Glyphs, AsciiGlyphAtAlignedXWritesOneByteARow) {
    boot('6');
    int masks = 0;
    // 0x3CF is the graphics controller's data port, where the bit mask is written. Set-up writes
    // are counted too, but they are the same for both glyphs and cancel in the subtraction.
    pc::set_port_watch([&](const pc::PortAccess& a) { masks += a.port == 0x3CF && a.write; });
    draw_ascii_glyph(16, 0, 'A', 15);
    int aligned = masks;
    masks = 0;
    draw_ascii_glyph(19, 0, 'A', 15);
    // The watch captures a local by reference, so it has to be removed before the test returns.
    pc::set_port_watch(nullptr);
    EXPECT_EQ(masks - aligned, 16);  // the second byte of each row
}

TEST(Glyphs, HanziGlyphChangesOnlyItsDotsAtAnyX) {
    boot('6');
    const uint16_t codes[] = {HUAN, 0xBEB3, 0xA1E3, 0xA3C1};
    int n = 0;
    // 0, 8 and 624 are aligned, while 27 and 33 shift by 3 and 1 bits. 624 is the last position
    // where 16 columns fit, since 624 + 16 = 640. At x = 0 the background starts at -16, which
    // paint_background clips.
    for (int x : {0, 8, 27, 33, 624}) {
        for (uint16_t code : codes) {
            int y = 20 + 20 * (n++ % 12);
            paint_background(x - 16, y - 2, 48, 20);
            uint8_t colour = uint8_t(1 + n % 15);
            draw_hanzi_glyph(int16_t(x), int16_t(y), code, colour);
            EXPECT_TRUE(drew_exactly("hanzi", x, y, 16, hanzi_dot, code, colour))
                << "x " << x << " code " << std::hex << code;
        }
    }
    expect_rest_state();
}

TEST(Glyphs, HanziOverFilledAreaKeepsTheFillBetweenItsDots) {
    boot('6');
    fill_rect(100, 100, 139, 119, 1, 4);  // solid red
    draw_hanzi_glyph(107, 102, HUAN, 15);
    for (int y = 100; y <= 119; ++y)
        for (int x = 100; x <= 139; ++x) {
            // fill_rect takes inclusive corners, so the red area is 40 by 20 pixels and surrounds
            // the glyph. x = 107 is 3 bits into its byte, so each row of the glyph touches three
            // bytes that also hold red pixels to be kept.
            bool dot = x >= 107 && x < 123 && y >= 102 && y < 118 && hanzi_dot(HUAN, x - 107, y - 102);
            ASSERT_EQ(pc::pixel_at(x, y), dot ? 15 : 4) << x << "," << y;
        }
}

TEST(Glyphs, EverySystemAndLayoutDrawsTheSamePixels) {
    const char systems[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'A', 'a', 'z'};
    for (char s : systems) {
        SCOPED_TRACE(std::string("system ") + s);
        // Booting again for each system resets the machine and the font source, so no layout
        // settings carry over from the previous one. The expected dots come from the same
        // reference glyph whatever the system.
        boot(s);
        for (int x : {40, 45}) {
            paint_background(x - 16, 48, 48, 24);
            draw_hanzi_glyph(int16_t(x), 50, 0xC9E8, 9);  // 设
            EXPECT_TRUE(drew_exactly("systems", x, 50, 16, hanzi_dot, 0xC9E8, 9));
        }
        expect_rest_state();
    }
}

// A system that leaves the glyph (left half, then right) at the end of a segment:
// the reads wrap to its start, as the CPU's offsets do.
pc::FarAddr s_wrapped_glyph;
void fetch_wrapped_glyph(uint16_t code) {
    const uint8_t* g = pc::gb2312_glyph(code);
    // Rearranges the row pairs into 16 left bytes followed by 16 right bytes. The cast wraps the
    // offset within 64K: with off = 0xFFF8, byte k = 8 lands at offset 0.
    for (uint16_t k = 0; k < 32; ++k)
        pc::pokeb(s_wrapped_glyph.seg, uint16_t(s_wrapped_glyph.off + k), k < 16 ? g[2 * k] : g[2 * (k - 16) + 1]);
    g_font_source.glyph = s_wrapped_glyph;
    // These two values describe the split layout to the reader: the next row is one byte on, and
    // the right half of a row is 16 bytes after its left half.
    g_font_source.row_step = 1;
    g_font_source.half_offset = 16;
}

TEST(Glyphs, HanziLeftAcrossItsSegmentsEndIsReadWrapping) {
    boot('6');
    // The bytes after the segment's end are other memory, holding something else.
    const uint16_t seg = pc::alloc_paragraphs(0x1002, "wrapped glyph");
    // The block is 64K plus 32 bytes, and seg + 0x1000 addresses those last 32. Filled with 0xFF,
    // they would show up as solid dots if a read ran on past the segment instead of wrapping.
    std::memset(pc::far_ptr(uint16_t(seg + 0x1000), 0), 0xFF, 32);
    g_font_source.fetch = fetch_wrapped_glyph;
    // At 0xFFE0 the 32 bytes just fit. At 0xFFE1 only the last right-half byte wraps to offset 0.
    // At 0xFFF8 the left half wraps after eight rows, and the right half lies wholly at offsets 8
    // to 23.
    for (uint16_t off : {uint16_t(0xFFE0), uint16_t(0xFFE1), uint16_t(0xFFF8)}) {
        s_wrapped_glyph = {seg, off};
        for (int x : {40, 45}) {
            paint_background(x - 16, 48, 48, 24);
            draw_hanzi_glyph(int16_t(x), 50, HUAN, 9);
            EXPECT_TRUE(drew_exactly("wrapped", x, 50, 16, hanzi_dot, HUAN, 9)) << std::hex << off << " x " << x;
        }
    }
    expect_rest_state();
}

TEST(Glyphs, RealCharactersLookLikeUnifont) {
    boot('8');
    paint_background(0, 0, 64, 20);
    // 定 and the line-break arrow, straight from unifont.hex.
    const char* ding = "020001007FFE4002800400003FF801000100110011F811001100290047FE8000";
    draw_hanzi_glyph(11, 1, 0xB6A8, 14);
    draw_ascii_glyph(37, 1, 0x19, 14);
    const uint8_t arrow[16] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 0x2A, 0x1C, 8, 0, 0};
    for (int r = 0; r < 16; ++r) {
        // Four hex digits make one row, its leftmost dot in bit 15. Row 2 is 7FFE, so columns 1 to
        // 14 are set. Comparing with literal data checks the built-in font itself, which the other
        // tests take as their reference.
        unsigned hex = std::stoul(std::string(ding + 4 * r, 4), nullptr, 16);
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(pc::pixel_at(11 + c, 1 + r), (hex >> (15 - c)) & 1 ? 14 : background(11 + c, 1 + r));
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(pc::pixel_at(37 + c, 1 + r), (arrow[r] >> (7 - c)) & 1 ? 14 : background(37 + c, 1 + r));
    }
}

// --- Column images -----------------------------------------------------------

// A font source of the test's own: one glyph in memory, in either layout.
pc::FarAddr s_test_glyph;
uint16_t s_test_step, s_test_half;
// Ignores the code, so whichever character the caller asks for gets the glyph that set_test_glyph
// prepared.
void fetch_test_glyph(uint16_t) {
    g_font_source.glyph = s_test_glyph;
    g_font_source.row_step = s_test_step;
    g_font_source.half_offset = s_test_half;
}

// Call this after boot(), which would otherwise replace the fetch routine installed here. Dots are
// (row, column) pairs.
void set_test_glyph(bool row_pair, const std::vector<std::pair<int, int>>& dots) {
    s_test_glyph = {pc::alloc_paragraphs(2, "test glyph"), 0};
    s_test_step = row_pair ? 2 : 1;
    s_test_half = row_pair ? 1 : 16;
    for (auto [r, c] : dots) {
        // Row 3, column 10 goes to offset 3 * 2 + 1 = 7 as row pairs and to 3 + 16 = 19 as split
        // halves, with bit 0x20 in both. The OR below keeps dots already set in the same byte.
        uint16_t off = uint16_t(r * s_test_step + (c >= 8 ? s_test_half : 0));
        pc::pokeb(s_test_glyph.seg, off, uint8_t(pc::peekb(s_test_glyph.seg, off) | (0x80 >> (c % 8))));
    }
    g_font_source.fetch = fetch_test_glyph;
}

TEST(Glyphs, ColumnImageOfHanziInBothLayouts) {
    struct Case {
        int row, col;
        int byte;
        uint8_t value;
    };
    // A column image holds two bytes per column, top row in the high bit. Row 3, column 10 gives
    // byte 10 * 2 + 0 = 20 with 0x80 >> 3 = 0x10. The cases take two opposite corners and both
    // sides of the half boundaries.
    const Case cases[] = {{0, 0, 0, 0x80}, {15, 15, 31, 0x01}, {7, 8, 16, 0x01}, {8, 7, 15, 0x80}, {3, 10, 20, 0x10}};
    for (bool row_pair : {true, false}) {
        for (const Case& c : cases) {
            boot('6');
            set_test_glyph(row_pair, {{c.row, c.col}});
            std::array<uint8_t, 34> out;
            // The image takes 32 bytes. The filler shows whether byte 32 was overwritten, and also
            // whether zero bytes were really written.
            out.fill(0xEE);
            build_column_hanzi(HUAN, out.data());
            for (int i = 0; i < 32; ++i)
                EXPECT_EQ(out[i], i == c.byte ? c.value : 0) << "row " << c.row << " col " << c.col << " byte " << i;
            EXPECT_EQ(out[32], 0xEE);
        }
    }
}

TEST(Glyphs, ColumnImageOfRealHanziTransposesTheRows) {
    boot('2');
    std::array<uint8_t, 32> out{};
    build_column_hanzi(HUAN, out.data());
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ((out[c * 2 + r / 8] >> (7 - r % 8)) & 1, hanzi_dot(HUAN, c, r) ? 1 : 0) << c << "," << r;
}

TEST(Glyphs, ColumnImageOfAsciiIsSixteenBytes) {
    boot('6');
    std::array<uint8_t, 18> out;
    out.fill(0xEE);
    build_column_ascii(0x119, out.data());  // the down arrow, ch mod 256
    // Column 4 is the shaft: rows 0-13 set.
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ((out[c * 2 + r / 8] >> (7 - r % 8)) & 1, ascii_dot(0x19, c, r) ? 1 : 0) << c << "," << r;
    EXPECT_EQ(out[8], 0xFF);
    EXPECT_EQ(out[9], 0xFC);
    EXPECT_EQ(out[16], 0xEE);
}

TEST(Glyphs, FontVectorGoesThroughDos) {
    boot('6');
    std::vector<uint8_t> seen;
    // Records the DOS function number from AH. Function 0x25 sets a vector and 0x35 reads one, so
    // the expected list also fixes the order of the two calls.
    pc::set_int_watch([&](uint8_t n, const pc::Regs& r) {
        if (n == 0x21) seen.push_back(uint8_t(r.ax >> 8));
    });
    pc::FarAddr other{pc::alloc_paragraphs(256, "another font"), 0};
    // The ASCII font has 16 bytes per character, so this sets row 5 of 'A' solid, and 256
    // paragraphs hold the 256 characters. The line found at y = 5 shows that drawing uses the
    // newly fetched font.
    pc::pokeb(other.seg, 'A' * 16 + 5, 0xFF);
    set_font_vector(other);
    EXPECT_EQ(pc::get_vector(0xF1), other);
    fetch_font_vector();
    pc::set_int_watch(nullptr);
    EXPECT_EQ(g_ascii_font, other);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x25, 0x35}));
    draw_ascii_glyph(0, 0, 'A', 12);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(pc::pixel_at(3, y), y == 5 ? 12 : 0) << y;
}

}  // namespace
