// The resident Chinese systems put a glyph into the caller's buffer wherever it
// lies: in ordinary memory, across the end of its segment (the offset wraps, as
// the CPU's does), and in the video window (through the adapter).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/resident.h"
#include "pc/vga.h"
#include "tools/fontdata.h"

#include <vector>

namespace {

constexpr uint16_t CODE = 0xBBB7;  // 环

// Byte k of the glyph in the system's layout: row pairs, or the left half's 16
// rows before the right half's.
uint8_t expected(bool row_pair, int k) {
    const uint8_t* g = pc::gb2312_glyph(CODE);
    if (row_pair) return g[k];
    return k < 16 ? g[2 * k] : g[2 * (k - 16) + 1];
}

TEST(Resident, GlyphsReachTheCallersBufferWhereverItLies) {
    struct Case {
        char system;  // both answer INT 10h AH = 80h into ES:BX
        bool row_pair;
        uint16_t seg, off;
    } cases[] = {
        {'8', true, 0x2000, 0x0100},  {'3', false, 0x2000, 0x0100},   // ordinary memory
        {'8', true, 0x2000, 0xFFF0},  {'3', false, 0x2000, 0xFFF8},   // across the segment's end
        {'8', true, 0x9FFF, 0x0008},  {'3', false, 0xA000, 0x0200},   // into and in the video window
    };
    for (const Case& c : cases) {
        pc::reset_machine();
        pc::load_chinese_system(c.system);
        pc::Regs r;
        r.ah() = 0x80;
        r.al() = 0x00;
        r.dx = CODE;
        r.es = c.seg;
        r.bx = c.off;
        pc::int86(0x10, r);
        for (int k = 0; k < 32; ++k) {
            const uint16_t off = uint16_t(c.off + k);
            const uint32_t lin = pc::linear(c.seg, off);
            const uint8_t got = pc::is_video_window(lin) ? pc::plane_byte(0, uint16_t(lin)) : pc::peekb(c.seg, off);
            EXPECT_EQ(got, expected(c.row_pair, k)) << c.system << " at " << std::hex << c.seg << ":" << c.off << " byte " << k;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(Resident, TheBuiltInFontGivesEveryCodeItsGlyph) {
    // The font as one 94 x 94 table is the reference; every code in it, and codes
    // outside it (blank), come out of gb2312_glyph the same.
    pc::use_builtin_fonts();
    std::vector<uint8_t> table(fontdata::GB2312_FONT_BYTES);
    fontdata::unpack_gb2312(table.data());
    int differing = 0;
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead)
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            const uint8_t* want = table.data() + ((lead - 0xA1) * 94 + (trail - 0xA1)) * 32;
            differing += std::memcmp(pc::gb2312_glyph(uint16_t(lead << 8 | trail)), want, 32) != 0;
        }
    EXPECT_EQ(differing, 0);
    const uint8_t blank[32] = {};
    for (uint16_t code : {uint16_t(0x0041), uint16_t(0xA0A1), uint16_t(0xA1FF), uint16_t(0xFFA1)})
        EXPECT_EQ(std::memcmp(pc::gb2312_glyph(code), blank, 32), 0) << std::hex << code;
}

}  // namespace
