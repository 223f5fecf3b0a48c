// Font sources against the resident Chinese character systems of the emulated PC.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "pc/text_shadow.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/resident.h"
#include "pc/vga.h"

namespace {

using Glyph = std::array<uint8_t, 32>;  // row-pair

constexpr uint16_t HUAN = 0xBBB7;  // 环

// The fonts, the emulated machine and g_font_source are shared by the whole program, so each test
// starts from a known state of all three.
class FontSources : public ::testing::Test {
protected:
    void SetUp() override {
        pc::use_builtin_fonts();
        pc::reset_machine();
        reset_font_source();
    }
    void TearDown() override {
        // The watches hold lambdas that refer to locals of the test body, so they must not outlive
        // the test.
        pc::set_int_watch(nullptr);
        pc::set_port_watch(nullptr);
        pc::use_builtin_fonts();
    }
};

// The glyph g_font_source describes, read back in row-pair order.
Glyph fetched() {
    // row_step and half_offset cover both layouts. With 2 and 1, row 3 is at bytes 6 and 7; with 1
    // and 16, the left halves come first and row 3 is at bytes 3 and 19. Either way it lands in
    // g[6] and g[7].
    const FontSource& f = g_font_source;
    Glyph g{};
    for (uint16_t r = 0; r < 16; ++r) {
        g[2 * r] = pc::peekb(f.glyph.seg, uint16_t(f.glyph.off + r * f.row_step));
        g[2 * r + 1] = pc::peekb(f.glyph.seg, uint16_t(f.glyph.off + f.half_offset + r * f.row_step));
    }
    return g;
}

// The expected picture, taken from the font in use at the moment of the call: after a user font is
// installed this returns the user's glyph, not the built-in one.
Glyph stored(uint16_t code) {
    Glyph g{};
    const uint8_t* p = pc::gb2312_glyph(code);
    std::copy(p, p + 32, g.begin());
    return g;
}

// What selecting one font character must give: the adapter, and the layout that adapter leaves in
// g_font_source after a fetch.
struct SystemCase {
    char code;
    FetchGlyph adapter;
    uint16_t row_step, half_offset;
    bool into_buffer;  // the glyph comes back in the program's buffer
};

const SystemCase SYSTEMS[] = {
    {'1', fetch_glyph_int10h16_halves, 1, 16, true},  {'2', fetch_glyph_int66, 2, 1, true},
    {'3', fetch_glyph_int10h80_halves, 1, 16, true},  {'4', fetch_glyph_int10h12, 2, 1, true},
    {'5', fetch_glyph_int10h12, 2, 1, true},          {'6', fetch_glyph_int6a, 1, 16, false},
    {'7', fetch_glyph_int16h80, 1, 16, true},         {'8', fetch_glyph_int10h80_rows, 2, 1, true},
    {'9', fetch_glyph_int10h16_port2dd, 1, 16, true}, {'0', fetch_glyph_int10h16_rows, 2, 1, true},
    {'A', fetch_glyph_int60_entry, 2, 1, true},       {'a', fetch_glyph_int60_entry, 2, 1, true},
};

TEST_F(FontSources, EverySystemDeliversTheSameGlyphInItsLayout) {
    // Hanzi and symbols from different rows, up to F7FE, the last cell of row F7, so that a wrong
    // row or cell calculation shows.
    const uint16_t codes[] = {HUAN, 0xBEB3, 0xA1E3, 0xA3C1, 0xF7FE};
    for (const SystemCase& c : SYSTEMS) {
        SCOPED_TRACE(std::string("font character ") + c.code);
        // A fresh machine for each character, or the systems would pile up on the same interrupt
        // vectors and one could answer for another.
        pc::reset_machine();
        reset_font_source();
        ASSERT_TRUE(pc::load_chinese_system(c.code));
        select_font_source(c.code);
        EXPECT_EQ(g_font_source.fetch, c.adapter);
        for (uint16_t code : codes) {
            g_font_source.fetch(code);
            EXPECT_EQ(g_font_source.row_step, c.row_step);
            EXPECT_EQ(g_font_source.half_offset, c.half_offset);
            EXPECT_EQ(fetched(), stored(code)) << std::hex << code;
            // System 6 hands back a pointer into its own segment instead of filling the buffer, so
            // there the address must be offset 0 of that segment.
            if (c.into_buffer) EXPECT_EQ(g_font_source.glyph, g_font_source.glyph_buffer);
            else EXPECT_EQ(g_font_source.glyph, (pc::FarAddr{pc::chinese_system_segment(c.code), 0}));
        }
    }
}

TEST_F(FontSources, Int7aTwinAnswersFromItsOwnMemory) {
    pc::load_int7a_system();
    pc::load_chinese_system('6');  // both resident, each with its own memory
    // The adapter is put in by hand here instead of through select_font_source. The segment checks
    // below tell the two systems apart, since their glyphs are the same.
    g_font_source.fetch = fetch_glyph_int7a;
    g_font_source.fetch(HUAN);
    EXPECT_EQ(g_font_source.glyph, (pc::FarAddr{pc::int7a_system_segment(), 0}));
    EXPECT_EQ(g_font_source.row_step, 1);
    EXPECT_EQ(g_font_source.half_offset, 16);
    EXPECT_EQ(fetched(), stored(HUAN));
    EXPECT_NE(pc::int7a_system_segment(), pc::chinese_system_segment('6'));
}

TEST_F(FontSources, BeforeAnySelectionTheInt6aAdapterIsInForce) {
    EXPECT_EQ(g_font_source.fetch, fetch_glyph_int6a);
    EXPECT_EQ(g_font_source.row_step, 1);
    EXPECT_EQ(g_font_source.half_offset, 16);
    pc::load_chinese_system('6');
    g_font_source.fetch(HUAN);
    EXPECT_EQ(fetched(), stored(HUAN));
}

TEST_F(FontSources, UnknownCharacterKeepsThePreviousAdapter) {
    // 0x131 has the low byte of '1', so it is refused only if the whole 16-bit value is compared.
    // Each code is tried twice, after a reset and after '8', to show that the adapter in force
    // stays, not that the default comes back.
    for (int16_t code : {int16_t('b'), int16_t(' '), int16_t('B'), int16_t(0), int16_t(-1), int16_t(0x131)}) {
        reset_font_source();
        select_font_source(code);
        EXPECT_EQ(g_font_source.fetch, fetch_glyph_int6a) << code;
        select_font_source('8');
        select_font_source(code);
        EXPECT_EQ(g_font_source.fetch, fetch_glyph_int10h80_rows) << code;
    }
}

TEST_F(FontSources, CegaFetchIsBracketedByPort2ddModes) {
    pc::load_chinese_system('9');
    select_font_source('9');
    std::vector<std::string> events;
    // Both watches append to one list, which gives the order between port writes and interrupts
    // that two separate lists would lose.
    pc::set_port_watch([&](const pc::PortAccess& a) {
        if (a.port == pc::CEGA_PORT && a.write) events.push_back("out " + std::to_string(a.value));
    });
    pc::set_int_watch([&](uint8_t n, const pc::Regs& r) {
        // AH is the high byte of AX, so function 16h is listed as "int10 22".
        if (n == 0x10) events.push_back("int10 " + std::to_string(r.ax >> 8));
    });
    for (uint16_t code : {HUAN, uint16_t(0xB6A8)}) {
        events.clear();
        g_font_source.fetch(code);
        // The glyph call must fall between the two mode writes: outside glyph mode the system does
        // not answer it, and without the last write the card would stay out of text mode.
        EXPECT_EQ(events, (std::vector<std::string>{"out 7", "int10 22", "out 3"}));
        EXPECT_EQ(fetched(), stored(code));
    }
    EXPECT_EQ(pc::inp(pc::CEGA_PORT), pc::CEGA_TEXT_MODE);
}

TEST_F(FontSources, CegaIgnoresGlyphCallsOutsideItsGlyphMode) {
    pc::load_chinese_system('9');
    uint16_t seg = pc::alloc_paragraphs(2, "test buffer");
    // The same call that a fetch makes, but with the port left in text mode. The two paragraphs
    // are 32 bytes, room for one glyph, and they must still read as zero afterwards.
    pc::outp(pc::CEGA_PORT, pc::CEGA_TEXT_MODE);
    pc::Regs r;
    r.ah() = 0x16;
    r.dx = HUAN;
    r.bp = seg;
    r.bx = 0;
    pc::int86(0x10, r);
    for (uint16_t i = 0; i < 32; ++i) EXPECT_EQ(pc::peekb(seg, i), 0) << i;
}

TEST_F(FontSources, BothWangma6CharactersReadTheEntryBehindVector60) {
    pc::load_chinese_system('A');
    pc::FarAddr vec = pc::get_vector(0x60);
    // A far pointer in memory has its offset first and its segment in the next word, while FarAddr
    // takes the segment first; hence +102h before +100h.
    pc::FarAddr entry{pc::peekw(vec.seg, uint16_t(vec.off + 0x102)), pc::peekw(vec.seg, uint16_t(vec.off + 0x100))};
    EXPECT_FALSE(pc::native_name(entry).empty());
    select_font_source('A');
    EXPECT_EQ(g_font_source.far_entry, entry);
    reset_font_source();
    select_font_source('a');
    EXPECT_EQ(g_font_source.fetch, fetch_glyph_int60_entry);
    EXPECT_EQ(g_font_source.far_entry, entry);

    // The pointer is found relative to the vector, wherever the vector points.
    pc::set_vector(0x60, {vec.seg, 0x0010});
    // With the vector's offset at 10h, the pointer is looked for at 110h and 112h. The made-up
    // address is only compared, never called.
    pc::pokew(vec.seg, 0x0110, 0x1234);
    pc::pokew(vec.seg, 0x0112, 0x5678);
    select_font_source('a');
    EXPECT_EQ(g_font_source.far_entry, (pc::FarAddr{0x5678, 0x1234}));
    // Reading the vector must not leave interrupts switched off.
    EXPECT_TRUE(pc::interrupts_enabled());
}

TEST_F(FontSources, ExtensionsPassOtherFunctionsToTheBiosTheyFound) {
    // Systems whose adapters go through INT 10h. They sit in front of the video BIOS and must hand
    // on what is not theirs.
    for (char code : {'1', '3', '4', '8', '9', '0'}) {
        SCOPED_TRACE(code);
        pc::reset_machine();
        pc::load_chinese_system(code);
        pc::Regs r;
        r.ah() = 0x0F;  // mode query of the video BIOS
        pc::int86(0x10, r);
        // The BIOS answers with the mode in AL and the number of columns in AH: mode 12h, 80
        // columns.
        EXPECT_EQ(r.al(), 0x12);
        EXPECT_EQ(r.ah(), 80);
        // The answer of the last call is still in the registers and is cleared before the next
        // one.
        r = {};
        r.ax = 0x0010;  // mode set goes through too
        pc::int86(0x10, r);
        EXPECT_EQ(pc::current_video_mode(), 0x10);
    }
    // AH = 12h without a lead byte in DH stays the BIOS's function.
    pc::reset_machine();
    pc::load_chinese_system('4');
    uint16_t seg = pc::alloc_paragraphs(2, "test buffer");
    pc::Regs r;
    r.ah() = 0x12;
    // BL = 10h asks the BIOS for the video configuration. Had the system taken the call for a
    // glyph request, it would have written to the buffer at BP.
    r.bl() = 0x10;
    r.bp = seg;
    pc::int86(0x10, r);
    for (uint16_t i = 0; i < 32; ++i) EXPECT_EQ(pc::peekb(seg, i), 0);
}

TEST_F(FontSources, SuperPucPassesKeyboardCallsOn) {
    pc::load_chinese_system('7');
    pc::Regs r;
    r.ah() = 0x05;
    // CH holds the scan code 1Eh and CL the character 61h. Function 05h puts the key in the
    // keyboard buffer and function 00h takes it out again, so the same word returns in AX only if
    // both calls reached the BIOS.
    r.cx = 0x1E61;  // 'a'
    pc::int86(0x16, r);
    r = {};
    r.ah() = 0x00;
    pc::int86(0x16, r);
    EXPECT_EQ(r.ax, 0x1E61);
}

TEST_F(FontSources, StartUpCallsAreTakenByTheSystemThatOwnsThem) {
    struct Case {
        char code;
        void (*call)();
    };
    // Lambdas without captures convert to plain function pointers, which lets the start call of
    // '1', a function of its own, stand beside those that take the character.
    const Case cases[] = {
        {'1', [] { cvga_start_call(); }},
        {'7', [] { chinese_system_start_calls('7'); }},
        {'8', [] { chinese_system_start_calls('8'); }},
        {'9', [] { chinese_system_start_calls('9'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        pc::reset_machine();
        pc::load_chinese_system(c.code);
        uint16_t seg = pc::chinese_system_segment(c.code);
        // Segment 0 means that the system is not resident, and the flag would then be read from
        // the interrupt vector table.
        ASSERT_NE(seg, 0);
        // Checked before the call too, so that the 1 afterwards can only come from the call
        // itself.
        EXPECT_EQ(pc::peekb(seg, pc::RESIDENT_START_FLAGS), 0);
        c.call();
        EXPECT_EQ(pc::peekb(seg, pc::RESIDENT_START_FLAGS), 1);
    }
}

TEST_F(FontSources, StartUpCallsOfOtherCharactersMakeNoCall) {
    int calls = 0;
    pc::set_int_watch([&](uint8_t, const pc::Regs&) { ++calls; });
    // '1' is among them: chinese_system_start_calls leaves it alone, as its call is made by
    // cvga_start_call.
    for (int16_t code : {int16_t('1'), int16_t('2'), int16_t('6'), int16_t('0'), int16_t('b')})
        chinese_system_start_calls(code);
    EXPECT_EQ(calls, 0);
    chinese_system_start_calls('a');
    chinese_system_start_calls('A');
    EXPECT_EQ(calls, 2);  // the 王码 call, even though start-up never makes it
}

TEST_F(FontSources, CegaClearBlanksTheTextWindowInGraphicsModes) {
    for (uint8_t mode : {uint8_t(0x12), uint8_t(0x10)}) {
        SCOPED_TRACE(int(mode));
        pc::reset_machine({.video_mode = mode});
        pc::load_chinese_system('9');
        // Plane 0 full and the others empty gives every dot colour 1, so a cleared dot can be told
        // from one never touched. All 480 lines are filled, also in mode 10h, which shows only
        // 350.
        for (int p = 0; p < 4; ++p)
            for (uint32_t off = 0; off < 80u * 480u; ++off) pc::set_plane_byte(p, uint16_t(off), p == 0 ? 0xFF : 0x00);
        // Starts in glyph mode, so that finding text mode afterwards proves the clear switched the
        // port.
        pc::outp(pc::CEGA_PORT, pc::CEGA_GLYPH_MODE);
        cega_clear_screen();
        EXPECT_EQ(pc::inp(pc::CEGA_PORT), pc::CEGA_TEXT_MODE);
        int cleared = mode == 0x12 ? 400 : 350;  // 25 rows of 16 or 14 lines
        for (int y : {0, 1, cleared - 1})
            for (int x : {0, 7, 320, 639}) EXPECT_EQ(pc::pixel_at(x, y), 0) << x << "," << y;
        // Mode 12h has 80 lines below the 25 text rows, and these must keep their colour. In mode
        // 10h the 25 rows fill the screen, so nothing is left to check.
        if (mode == 0x12) {
            EXPECT_EQ(pc::pixel_at(0, 400), 1);
            EXPECT_EQ(pc::pixel_at(639, 479), 1);
        }
    }
}

TEST_F(FontSources, CegaScrollMovesWindowLinesUpAndFillsBelow) {
    pc::load_chinese_system('9');
    for (int p = 0; p < 4; ++p)
        for (uint16_t off = 16 * 80; off < 32 * 80; ++off) pc::set_plane_byte(p, off, p < 2 ? 0xFF : 0x00);
    pc::Regs r;
    r.ax = 0x0601;  // one line up
    // BH is the colour for the freed row; 5 differs from both 0 and 3, so a fill cannot be
    // mistaken for a moved or an untouched line.
    r.bh() = 0x05;
    r.cx = 0x0002;  // rows 0-2, columns 2-3
    r.dx = 0x0203;
    pc::int86(0x10, r);
    // Columns 2 and 3 are x 16 to 31. The checks take both corners of the moved row, and below
    // them x 15 and x 32, the first dots outside on either side.
    EXPECT_EQ(pc::pixel_at(16, 0), 3);   // row 1 moved to row 0
    EXPECT_EQ(pc::pixel_at(31, 15), 3);
    EXPECT_EQ(pc::pixel_at(16, 16), 0);  // row 2 (blank) moved to row 1
    EXPECT_EQ(pc::pixel_at(20, 40), 5);  // the freed row
    EXPECT_EQ(pc::pixel_at(15, 20), 3);  // outside the window
    EXPECT_EQ(pc::pixel_at(32, 20), 3);
}

// The window's text goes with its dots in the text shadow: up a line, the freed
// line empty, what is beside the window where it was.
TEST_F(FontSources, CegaScrollMovesTheTextShadowWithTheDots) {
    pc::load_chinese_system('9');
    int16_t tops[25];
    // The shadow needs the top line of each text row to turn dot positions into rows: 25 rows, 16
    // lines apart.
    for (int r = 0; r < 25; ++r) tops[r] = int16_t(16 * r);
    pc::shadow_text_layout(16, tops, 25);
    // Shows an empty cell as a space, so that a letter and a cleared cell can be compared in the
    // same way.
    auto at = [](uint16_t row, int col) {
        const pc::ShadowCell c = pc::shadow_row(row)[size_t(col)];
        return c.kind == pc::ShadowCell::EMPTY ? ' ' : char(c.byte);
    };
    // Positions are given in dots, x before y: (16, 16) is column 2, row 1, and (24, 32) is column
    // 3, row 2.
    pc::shadow_ascii(16, 16, 'A', 7);  // row 1, column 2: inside
    pc::shadow_ascii(24, 32, 'C', 7);  // row 2, column 3: inside
    pc::shadow_ascii(40, 16, 'B', 7);  // row 1, column 5: beside
    pc::Regs r;
    r.ax = 0x0601;
    r.bh() = 0x05;
    r.cx = 0x0002;  // rows 0-2, columns 2-3
    r.dx = 0x0203;
    pc::int86(0x10, r);
    EXPECT_EQ(at(0, 2), 'A');
    EXPECT_EQ(at(1, 2), ' ');
    EXPECT_EQ(at(1, 3), 'C');
    EXPECT_EQ(at(2, 3), ' ');
    EXPECT_EQ(at(1, 5), 'B');
    // A line count of 0 in AL clears the window instead of moving it. The window is still the one
    // in CX and DX from the call before.
    r.ax = 0x0600;  // the whole window cleared
    pc::int86(0x10, r);
    EXPECT_EQ(at(0, 2), ' ');
    EXPECT_EQ(at(1, 3), ' ');
    EXPECT_EQ(at(1, 5), 'B');
}

// --- The built-in fonts ------------------------------------------------------

Glyph from_hex(const char* hex) {
    // Two digits make a byte and four make a row, left half first, so "FDFE" in second place fills
    // g[2] and g[3]. The text must have all 64 digits, as its length is not checked.
    Glyph g{};
    for (int i = 0; i < 32; ++i) {
        unsigned v = 0;
        std::sscanf(hex + 2 * i, "%2x", &v);
        g[i] = uint8_t(v);
    }
    return g;
}

TEST(BuiltinFonts, HanziMatchTheirUnifontBitmaps) {
    // No fixture here, so the test chooses the fonts itself.
    pc::use_builtin_fonts();
    struct Case {
        uint16_t code;
        const char* unifont;
    };
    const Case cases[] = {
        {0xBBB7, "00000000FDFE10101010102010207C6810A41122122210201C20E02040200020"},  // 环
        {0xBEB3, "2080204023F82110F8A027FE200023F8220823F822083BF8E120412202220C1E"},  // 境
        {0xC9E8, "000021F0111011100110020EF40013F811081110109014A0184010A003180C06"},  // 设
        {0xB6A8, "020001007FFE4002800400003FF801000100110011F811001100290047FE8000"},  // 定
    };
    for (const Case& c : cases) EXPECT_EQ(stored(c.code), from_hex(c.unifont)) << std::hex << c.code;
}

TEST(BuiltinFonts, NarrowCharacterIsCentredInSixteenColumns) {
    // ° is 8 dots wide in unifont: 00 00 00 00 18 24 24 18 then blank rows.
    Glyph want{};
    const uint8_t rows[4] = {0x18, 0x24, 0x24, 0x18};
    // Four dots to the right across the two halves: 18h becomes 01h and 80h, 24h becomes 02h and
    // 40h. The picture starts at row 4, after four blank rows.
    for (int r = 0; r < 4; ++r) {
        want[2 * (4 + r)] = uint8_t(rows[r] >> 4);
        want[2 * (4 + r) + 1] = uint8_t(rows[r] << 4);
    }
    EXPECT_EQ(stored(0xA1E3), want);
}

TEST(BuiltinFonts, CodesOutsideGb2312AreBlank) {
    // A2A1: unassigned cell; AAA1: unassigned row; A1A1: the ideographic space;
    // A1A0, FFA1, 4141: not a GB2312 code at all.
    for (uint16_t code : {0xA2A1, 0xAAA1, 0xF8FE, 0xA1A1, 0xA1A0, 0xFFA1, 0x4141})
        EXPECT_EQ(stored(code), Glyph{}) << std::hex << code;
    // A neighbouring cell that is assigned has a picture, so the blanks above do not come from a
    // row that is empty throughout.
    EXPECT_NE(stored(0xA1A2), Glyph{});  // 、
}

TEST(BuiltinFonts, AsciiFontHasTheCodePage437Pictures) {
    pc::use_builtin_fonts();
    const uint8_t down_arrow[16] = {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                    0x08, 0x08, 0x08, 0x2A, 0x1C, 0x08, 0x00, 0x00};  // unifont U+2193
    EXPECT_TRUE(std::equal(down_arrow, down_arrow + 16, pc::ascii_glyph(0x19)));
    const uint8_t* a = pc::ascii_glyph('A');
    EXPECT_EQ(a[0], 0);
    EXPECT_NE(a[8], 0);
    for (int c : {0x00, 0x20})
        for (int r = 0; r < 16; ++r) EXPECT_EQ(pc::ascii_glyph(uint8_t(c))[r], 0) << c;
    // Every picture character and the upper half have a glyph.
    for (int c = 1; c < 256; ++c) {
        if (c == 0x20 || c == 0xFF) continue;  // space, no-break space
        const uint8_t* g = pc::ascii_glyph(uint8_t(c));
        EXPECT_FALSE(std::all_of(g, g + 16, [](uint8_t b) { return b == 0; })) << c;
    }
}

// Each glyph takes 16 bytes in code order, so DBh starts 219 * 16 = 3504 bytes into the font.
// Codes from both halves of the table show that it was copied beyond the first 128.
TEST_F(FontSources, AsciiFontProgramLeavesItsFontInVectorF1) {
    pc::FarAddr font = pc::load_ascii_font();
    EXPECT_EQ(pc::get_vector(0xF1), font);
    for (int c : {0x19, int('A'), 0xDB})
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ(pc::peekb(font.seg, uint16_t(font.off + c * 16 + r)), pc::ascii_glyph(uint8_t(c))[r]);
}

// --- The user's own fonts ----------------------------------------------------

std::string write_temp(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The folder is made on first use. A file that cannot be opened gives an empty path, which
    // callers check before they use it.
    std::filesystem::create_directories(ZEB_TEST_OUTPUT_DIR);
    std::string path = std::string(ZEB_TEST_OUTPUT_DIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

TEST_F(FontSources, UserGb2312FontFileIsServedBySystems) {
    std::vector<uint8_t> font(pc::GB2312_FONT_BYTES, 0);
    // The file holds 94 rows of 94 cells of 32 bytes, both counted from A1h. BBB7 is row 26, cell
    // 22: (26 * 94 + 22) * 32 = byte 78912. The values 1 to 32 differ, so swapped halves or rows
    // would show.
    for (int i = 0; i < 32; ++i) font[((0xBB - 0xA1) * 94 + (0xB7 - 0xA1)) * 32 + i] = uint8_t(i + 1);
    std::string path = write_temp("user16.fnt", font);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(pc::use_gb2312_font_file(path), "");
    pc::load_chinese_system('3');
    select_font_source('3');
    g_font_source.fetch(HUAN);
    Glyph want{};
    for (int i = 0; i < 32; ++i) want[i] = uint8_t(i + 1);
    EXPECT_EQ(fetched(), want);
    // The system stays loaded while the font changes beneath it; the next fetch must already give
    // the new picture, so glyphs are looked up at each call and not copied when the system loads.
    pc::use_builtin_fonts();
    g_font_source.fetch(HUAN);
    EXPECT_EQ(fetched(), stored(HUAN));
    EXPECT_NE(fetched(), want);
}

TEST_F(FontSources, UserAsciiFontFileIsLoadedBehindVectorF1) {
    std::vector<uint8_t> font(pc::ASCII_FONT_BYTES, 0);
    // Only row 3 of 'Z' is set, byte 90 * 16 + 3 = 1443. Row 8 of 'A', which the built-in font
    // fills, must then read 0: the file replaces the whole font and is not laid over it.
    font['Z' * 16 + 3] = 0x5A;
    std::string path = write_temp("user8.fnt", font);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(pc::use_ascii_font_file(path), "");
    pc::FarAddr f = pc::load_ascii_font();
    EXPECT_EQ(pc::peekb(f.seg, uint16_t(f.off + 'Z' * 16 + 3)), 0x5A);
    EXPECT_EQ(pc::peekb(f.seg, uint16_t(f.off + 'A' * 16 + 8)), 0);
}

TEST_F(FontSources, BadUserFontIsOneClearLineAndKeepsTheFontInUse) {
    std::string short_path = write_temp("short.fnt", std::vector<uint8_t>(1000, 0xFF));
    // One byte too long is refused as well, so the size must match exactly.
    std::string long_path = write_temp("long.fnt", std::vector<uint8_t>(pc::GB2312_FONT_BYTES + 1, 0xFF));
    std::string missing = std::string(ZEB_TEST_OUTPUT_DIR) + "/no-such-font.fnt";
    struct Case {
        std::string error;
        std::string expect_in;
    };
    // The loaders run in this order while the array is being built. By the loop below every
    // attempt has been made, and the checks at the end see the fonts after all of them.
    const Case cases[] = {
        {pc::use_gb2312_font_file(short_path), "1000 bytes"},
        {pc::use_gb2312_font_file(long_path), "larger than 282752"},
        {pc::use_gb2312_font_file(missing), "No such file"},
        {pc::use_gb2312_font_file(ZEB_TEST_OUTPUT_DIR), "cannot read"},
        {pc::use_ascii_font_file(short_path), "1000 bytes, not 4096"},
        {pc::use_ascii_font_file(missing), "No such file"},
        {pc::use_ascii_font(std::vector<uint8_t>(4095).data(), 4095), "4095 bytes"},
        {pc::use_gb2312_font(std::vector<uint8_t>(10).data(), 10), "10 bytes"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(c.error.find(c.expect_in), std::string::npos) << c.error;
        // The message is meant to be shown as a single line, so it must not contain a newline of
        // its own.
        EXPECT_EQ(c.error.find('\n'), std::string::npos) << c.error;
    }
    EXPECT_NE(cases[0].error.find(short_path), std::string::npos);
    // Hanzi and ASCII are checked apart, since each has its own loaders; 2Ah is the arrow head in
    // row 11 of the built-in glyph 19h.
    EXPECT_EQ(stored(HUAN), from_hex("00000000FDFE10101010102010207C6810A41122122210201C20E02040200020"));
    EXPECT_EQ(pc::ascii_glyph(0x19)[11], 0x2A);
}

TEST(ChineseSystems, OnlyFontCharactersLoadASystem) {
    pc::reset_machine();
    // Kept for comparison: a refused character must leave the video vector as it was, not only
    // return false.
    pc::FarAddr before = pc::get_vector(0x10);
    for (char c : {'b', 'B', ' ', '\0'}) {
        EXPECT_FALSE(pc::load_chinese_system(c));
        EXPECT_EQ(pc::chinese_system_name(c), nullptr);
    }
    EXPECT_EQ(pc::get_vector(0x10), before);
    EXPECT_EQ(pc::chinese_system_segment('1'), 0);
    EXPECT_TRUE(pc::load_chinese_system('1'));
    EXPECT_NE(pc::chinese_system_segment('1'), 0);
    pc::reset_machine();  // a machine powered off keeps nothing
    EXPECT_EQ(pc::chinese_system_segment('1'), 0);
}

}  // namespace
