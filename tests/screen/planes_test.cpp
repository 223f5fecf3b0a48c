// The plane drawing primitives, checked pixel by pixel against the results they
// promise, over a background of noise so that any stray write shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/vga.h"
#include "screen/screen.h"
#include "tests/support/files.h"

namespace {

// With 80 bytes a row, 819 rows take 65520 of a plane's 65536 bytes. The last 16 bytes form no
// full row and are not compared.
constexpr int ROWS = 819;  // full pixel rows of video memory

// A copy of video memory, pixel-addressable, for the expected picture.
struct Picture {
    // Indexed by plane number, which is also the number of the colour bit that the plane holds.
    std::array<std::vector<uint8_t>, 4> planes;

    static Picture capture() {
        Picture p;
        for (int pl = 0; pl < 4; ++pl) {
            p.planes[pl].resize(pc::PLANE_SIZE);
            for (uint32_t off = 0; off < pc::PLANE_SIZE; ++off)
                p.planes[pl][off] = pc::plane_byte(pl, uint16_t(off));
        }
        return p;
    }
    // Gathers one bit from each plane. Pixel (10, 2) is byte 2 * 80 + 1 = 161, bit 5. Coordinates
    // are not checked, so they must be non-negative and inside video memory.
    uint8_t get(int x, int y) const {
        uint32_t off = uint32_t(y * 80 + x / 8);
        int bit = 7 - x % 8;
        uint8_t c = 0;
        for (int pl = 0; pl < 4; ++pl) c = uint8_t(c | (((planes[pl][off] >> bit) & 1) << pl));
        return c;
    }
    // Changes a single bit in each plane and keeps the other seven pixels of the byte. Bits of c
    // above the low four are ignored.
    void set(int x, int y, uint8_t c) {
        uint32_t off = uint32_t(y * 80 + x / 8);
        uint8_t bit = uint8_t(0x80 >> (x % 8));
        for (int pl = 0; pl < 4; ++pl)
            planes[pl][off] = (c >> pl) & 1 ? uint8_t(planes[pl][off] | bit) : uint8_t(planes[pl][off] & ~bit);
    }
};

// In C++ the remainder of a negative number is negative or zero, so a second step brings it into 0
// to 7: -3 becomes 5. The tests need this because they pass values such as 7 - x.
int mod8(int v) { return ((v % 8) + 8) % 8; }
// Treats the byte as a pattern that repeats without end in both directions, with bit 7 as its
// leftmost dot.
bool bit_of(uint8_t v, int bit) { return (v >> mod8(bit)) & 1; }

// Each test draws on the emulated screen, makes the same change to `expected` by simple per-pixel
// rules, and then compares the two with expect_screen. Tests made of several steps either let
// `expected` accumulate or call accept() to start afresh from the screen.
class Planes : public ::testing::Test {
protected:
    void SetUp() override {
        pc::reset_machine();  // mode 12h
        // The fixed seed gives the same noise on each run, so a failure can be repeated. The noise
        // goes straight into the planes and is captured afterwards, so both pictures start equal
        // to the screen.
        std::mt19937 rng(12345);
        for (int pl = 0; pl < 4; ++pl)
            for (uint32_t off = 0; off < pc::PLANE_SIZE; ++off)
                pc::set_plane_byte(pl, uint16_t(off), uint8_t(rng()));
        before = Picture::capture();
        expected = before;
    }

    void TearDown() override {
        if (!HasFailure()) return;
        const std::string path = test_support::png_path(test_support::current_test_name());
        std::string error;
        if (pc::write_png(path, &error))
            std::printf("screen written to %s\n", path.c_str());
        else
            std::printf("could not write %s: %s\n", path.c_str(), error.c_str());
    }

    // Every pixel of video memory as expected, and the adapter back at rest.
    void expect_screen(const std::string& what) {
        // Stops after eight mismatches, since one wrong primitive could otherwise report thousands
        // of pixels. The register check below still runs, so a wrong picture does not hide a wrong
        // adapter state.
        int bad = 0;
        for (int y = 0; y < ROWS && bad < 8; ++y)
            for (int x = 0; x < 640 && bad < 8; ++x)
                if (pc::pixel_at(x, y) != expected.get(x, y)) {
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << int(pc::pixel_at(x, y))
                                  << ", expected " << int(expected.get(x, y));
                    ++bad;
                }
        expect_rest(what);
    }

    // Rest means set/reset disabled, no rotation or logical function, read map 0, write mode 0 and
    // read mode 0, a full bit mask and all four planes enabled. Drawing code that starts from this
    // state need not reprogram registers it does not use.
    static void expect_rest(const std::string& what) {
        EXPECT_EQ(pc::gc_register(0x01), 0x00) << what;
        EXPECT_EQ(pc::gc_register(0x03), 0x00) << what;
        EXPECT_EQ(pc::gc_register(0x04), 0x00) << what;
        EXPECT_EQ(pc::gc_register(0x05), 0x00) << what;
        EXPECT_EQ(pc::gc_register(0x08), 0xFF) << what;
        EXPECT_EQ(pc::seq_register(0x02), 0x0F) << what;
    }

    // Makes what is on the screen now the starting point of the next step.
    void accept() { before = expected = Picture::capture(); }

    // `before` is the screen as it was when the step began and serves as the source for copies and
    // inversions. `expected` is the picture the step should leave behind.
    Picture before, expected;
};

// Both corners are inclusive, and either one may be given first.
struct Rect {
    int16_t x1, y1, x2, y2;
};

std::string describe(const Rect& r) {
    return "(" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ")-(" + std::to_string(r.x2) + ", " +
           std::to_string(r.y2) + ")";
}

// Aligned, unaligned, inside one byte, ending on a byte boundary, full width,
// one pixel, and each with its corners given the other way round.
const Rect RECTS[] = {
    {8, 10, 23, 20},   {3, 4, 100, 9},  {10, 5, 12, 5},  {12, 5, 10, 5}, {100, 9, 3, 4}, {5, 0, 15, 3},
    {16, 30, 21, 33},  {17, 40, 17, 40}, {0, 0, 639, 2}, {639, 479, 600, 470}, {9, 50, 14, 60}, {7, 70, 8, 71},
    {0, 100, 7, 108}, {1, 200, 638, 207},
};

// Sorts x and y independently, so any pair of opposite corners becomes top left and bottom right.
Rect ordered(Rect r) {
    if (r.x2 < r.x1) std::swap(r.x1, r.x2);
    if (r.y2 < r.y1) std::swap(r.y1, r.y2);
    return r;
}

TEST_F(Planes, FillRectPaintsThePatternAnchoredToTheScreen) {
    for (int pattern = 0; pattern < 8; ++pattern) {
        for (const Rect& rect : RECTS) {
            // Colours run from 15 down to 8, never 0, so pattern dots can be told from the gaps
            // that the fill paints in colour 0.
            const uint8_t colour = uint8_t(15 - pattern);
            fill_rect(rect.x1, rect.y1, rect.x2, rect.y2, int16_t(pattern), colour);
            Rect r = ordered(rect);
            // The bit depends on screen coordinates, not on the rectangle's corner. Each row down
            // shifts the pattern one pixel to the right: (2, 0) and (3, 1) both use bit 5. The
            // rectangles pile up in `expected` just as they do on the screen, without accept().
            for (int y = r.y1; y <= r.y2; ++y)
                for (int x = r.x1; x <= r.x2; ++x)
                    expected.set(x, y, bit_of(FILL_PATTERNS[pattern], 7 - x + y) ? colour : 0);
            expect_screen("fill " + describe(rect) + " pattern " + std::to_string(pattern));
            if (HasFailure()) return;
        }
    }
}

TEST_F(Planes, FillRectUsesOnlyTheLowFourBitsOfTheColourAndPatternZeroClears) {
    fill_rect(20, 20, 60, 30, 1, 0x7E);  // colour 14
    fill_rect(30, 22, 41, 25, 0, 14);    // pattern 0: colour 0 whatever the colour
    for (int y = 20; y <= 30; ++y)
        for (int x = 20; x <= 60; ++x) expected.set(x, y, (x >= 30 && x <= 41 && y >= 22 && y <= 25) ? 0 : 14);
    expect_screen("fill");
}

TEST_F(Planes, AdjacentCheckerboardFillsJoinSeamlessly) {
    // The seams are at x = 14, in the middle of a byte, and at y = 10, which is not a multiple of
    // 8. A pattern that started at each rectangle's own corner would lose step at one of them.
    fill_rect(0, 0, 13, 9, 2, 15);
    fill_rect(14, 0, 45, 9, 2, 15);
    fill_rect(0, 10, 45, 17, 2, 15);
    for (int y = 0; y <= 17; ++y)
        for (int x = 0; x <= 45; ++x) {
            EXPECT_EQ(pc::pixel_at(x, y), (x + y) % 2 == 0 ? 15 : 0) << x << ", " << y;
            if (HasFailure()) return;
        }
}

// A span from a to b inclusive, on row `at`.
struct LineCase {
    int16_t a, b, at;
};
// Spans: aligned, unaligned both ends, inside one byte, one pixel, ending on a boundary.
const LineCase HLINES[] = {{8, 31, 40}, {3, 100, 41}, {10, 12, 44}, {13, 13, 47}, {5, 15, 50}, {0, 639, 60},
                           {17, 23, 63}, {9, 14, 66}, {600, 639, 478}};

TEST_F(Planes, HlineColoursTheStylePixelsAndLeavesTheOthers) {
    for (int style = 0; style < 8; ++style) {
        for (const LineCase& l : HLINES) {
            const uint8_t colour = uint8_t(style + 3);
            hline(l.a, l.b, l.at, int16_t(style), colour);
            for (int x = l.a; x <= l.b; ++x) {
                // Gaps in the style keep what was on the screen, whereas fill_rect paints its gaps
                // in colour 0.
                if (!bit_of(HLINE_STYLES[style], 7 - x)) continue;
                expected.set(x, l.at, colour);
                // Styles above 4 are two rows thick, with the same dots in both rows. For the line
                // at 478 the second row is 479, the last visible one.
                if (style > 4) expected.set(x, l.at + 1, colour);
            }
            expect_screen("hline " + std::to_string(l.a) + ".." + std::to_string(l.b) + " style " +
                          std::to_string(style));
            if (HasFailure()) return;
            // Several cases lie on neighbouring rows, so a thick line can cover part of the next
            // case. Accepting the screen makes each comparison start from what is really there.
            accept();
        }
    }
}

TEST_F(Planes, HlineTakesTheStyleModuloEight) {
    // 14 mod 8 is 6, so this must look exactly like style 6, including its second row.
    hline(0, 63, 10, 14, 9);  // style 6: thick, 2 on / 2 off
    for (int x = 0; x < 64; ++x)
        if (x % 4 <= 1) {
            expected.set(x, 10, 9);
            expected.set(x, 11, 9);
        }
    expect_screen("style 14");
}

TEST_F(Planes, OutOfRangeArgumentsStayHarmless) {
    // hline does not swap its ends, unlike vline and fill_rect, which take them in either order.
    hline(40, 30, 70, 4, 12);  // reversed span: nothing drawn
    expect_screen("reversed hline");
    fill_rect(0, 80, 15, 80, 9, 6);  // pattern index taken mod 8: 9 is solid
    for (int x = 0; x <= 15; ++x) expected.set(x, 80, 6);
    expect_screen("pattern 9");
}

struct VlineCase {
    int16_t x, y1, y2;
};
// The third case runs upwards, from 61 to 50. x = 638 is the last column where a two-pixel line
// fits, and 7 is the last pixel of its byte.
const VlineCase VLINES[] = {{0, 0, 20}, {7, 30, 47}, {13, 61, 50}, {8, 100, 100}, {638, 460, 479}, {639, 3, 9}};

TEST_F(Planes, VlineColoursTheStylePixelsOfOneOrTwoColumns) {
    for (int style = 0; style < 8; ++style) {
        for (const VlineCase& l : VLINES) {
            // For x = 639 a second column would be x = 640, which in video memory is the first
            // pixel of the next row.
            if (style > 4 && l.x == 639) continue;  // the second column must be on the screen
            const uint8_t colour = uint8_t(12 - style);
            vline(l.x, l.y1, l.y2, int16_t(style), colour);
            for (int y = std::min(l.y1, l.y2); y <= std::max(l.y1, l.y2); ++y) {
                if (style <= 4) {
                    // A thin line takes one style bit per row, starting at bit 7 for y = 0 and
                    // then going on with 0, 1, 2 and so on. As with fills, the phase comes from
                    // the screen row and not from the line's start.
                    if (bit_of(VLINE_STYLES[style], 7 + y)) expected.set(l.x, y, colour);
                } else {
                    // A thick line takes two style bits per row, the higher one for the left
                    // column. Row 0 uses bits 7 and 6, row 1 uses bits 1 and 0, and the pattern
                    // repeats every four rows.
                    if (bit_of(VLINE_STYLES[style], 7 + 2 * y)) expected.set(l.x, y, colour);
                    if (bit_of(VLINE_STYLES[style], 6 + 2 * y)) expected.set(l.x + 1, y, colour);
                }
            }
            expect_screen("vline x " + std::to_string(l.x) + " style " + std::to_string(style));
            if (HasFailure()) return;
            accept();
        }
    }
}

TEST_F(Planes, ThickSolidVlineAtTheEndOfAByteSpillsIntoTheNext) {
    vline(7, 0, 15, 7, 4);
    // Column 7 is the lowest bit of byte 0 and column 8 the highest bit of byte 1, so each row
    // needs two bytes with different masks.
    for (int y = 0; y <= 15; ++y) {
        expected.set(7, y, 4);
        expected.set(8, y, 4);
    }
    expect_screen("vline 7");
}

TEST_F(Planes, XorRectInvertsColoursAndTwiceRestores) {
    for (const Rect& rect : RECTS) {
        xor_rect(rect.x1, rect.y1, rect.x2, rect.y2);
        Rect r = ordered(rect);
        // 15 - c flips the four colour bits, the same as c ^ 15. `before` stays untouched through
        // both calls, so it also serves as the result expected from the second one.
        for (int y = r.y1; y <= r.y2; ++y)
            for (int x = r.x1; x <= r.x2; ++x) expected.set(x, y, uint8_t(15 - before.get(x, y)));
        expect_screen("xor " + describe(rect));
        if (HasFailure()) return;
        // The corners are swapped here, so restoring the picture also shows that both orders cover
        // the same pixels.
        xor_rect(rect.x2, rect.y2, rect.x1, rect.y1);
        expected = before;
        expect_screen("second xor " + describe(rect));
        if (HasFailure()) return;
    }
}

TEST_F(Planes, XorRectTurnsColourFiveIntoTen) {
    fill_rect(40, 40, 47, 47, 1, 5);
    xor_rect(40, 40, 47, 47);
    for (int y = 40; y <= 47; ++y)
        for (int x = 40; x <= 47; ++x) EXPECT_EQ(pc::pixel_at(x, y), 10);
}

// Source and destination are top left corners, and w and h are sizes, not inclusive corners as in
// Rect.
struct CopyCase {
    int16_t sx, sy, dx, dy, w, h;
    RasterOp op;
};

// Expected result of a copy: every destination pixel combined with the source
// as it was before the copy began, whatever the overlap.
void expect_copy(const Picture& before, Picture& expected, const CopyCase& c) {
    for (int j = 0; j < c.h; ++j)
        for (int i = 0; i < c.w; ++i) {
            // Both operands come from `before` and only `expected` is written, so overlapping
            // areas cannot feed pixels already copied back into the result. With s = 5 and d = 3,
            // AND gives 1, OR gives 7 and XOR gives 6.
            uint8_t s = before.get(c.sx + i, c.sy + j);
            uint8_t d = before.get(c.dx + i, c.dy + j);
            uint8_t v = s;
            // Only the low two bits select the operation, so 6 acts as 6 & 3 = 2.
            switch (c.op & 3) {
                case ROP_AND: v = uint8_t(s & d); break;
                case ROP_OR: v = uint8_t(s | d); break;
                case ROP_XOR: v = uint8_t(s ^ d); break;
                default: break;
            }
            expected.set(c.dx + i, c.dy + j, v);
        }
}

std::string describe(const CopyCase& c) {
    return "copy (" + std::to_string(c.sx) + ", " + std::to_string(c.sy) + ") to (" + std::to_string(c.dx) + ", " +
           std::to_string(c.dy) + ") " + std::to_string(c.w) + " x " + std::to_string(c.h) + " op " +
           std::to_string(c.op);
}

// The fixture's copy step: run it, compare, and take the result as the next start.
class PlanesCopy : public Planes {
protected:
    // `before` must equal the screen on entry, because the expected result is computed from it.
    // Accepting the new picture at the end restores that for the next call. False tells the caller
    // to stop, as later cases would start from a wrong screen.
    bool copy_and_check(const CopyCase& c) {
        copy_rect(c.sx, c.sy, c.dx, c.dy, c.w, c.h, c.op);
        expect_copy(before, expected, c);
        expect_screen(describe(c));
        accept();
        return !HasFailure();
    }
};

TEST_F(PlanesCopy, CopyRectMovesBlocksWithEveryAlignmentAndOverlap) {
    // The overlapping cases go in several directions because a copy in place must read each source
    // pixel before it is overwritten, so the right order of rows and bytes depends on the
    // direction. The last case ends exactly at row 800 + 19 = 819 and column 600 + 40 = 640.
    const CopyCase cases[] = {
        {16, 10, 16, 200, 64, 20, ROP_REPLACE},  // aligned, no overlap
        {3, 10, 21, 200, 50, 7, ROP_REPLACE},    // source further left in its byte
        {21, 10, 3, 200, 50, 7, ROP_REPLACE},    // source further right in its byte
        {10, 5, 12, 300, 3, 4, ROP_REPLACE},     // inside one destination byte
        {13, 5, 9, 300, 3, 4, ROP_REPLACE},
        {6, 5, 20, 310, 5, 3, ROP_REPLACE},
        {100, 50, 103, 50, 40, 10, ROP_REPLACE},  // same rows, three pixels right
        {100, 50, 97, 50, 40, 10, ROP_REPLACE},   // same rows, three pixels left
        {100, 50, 120, 58, 60, 30, ROP_REPLACE},  // overlap down and right
        {100, 50, 85, 42, 60, 30, ROP_REPLACE},   // overlap up and left
        {100, 50, 89, 63, 60, 30, ROP_REPLACE},   // overlap down and left
        {100, 50, 113, 39, 60, 30, ROP_REPLACE},  // overlap up and right
        {5, 400, 5, 401, 630, 20, ROP_REPLACE},   // one row down, nearly full width
        {0, 400, 0, 399, 640, 20, ROP_REPLACE},
        {37, 90, 200, 95, 77, 13, ROP_AND},
        {37, 90, 200, 95, 77, 13, ROP_OR},
        {37, 90, 200, 95, 77, 13, ROP_XOR},
        {40, 90, 43, 90, 70, 9, ROP_XOR},  // raster operation while overlapping
        {37, 90, 200, 95, 77, 13, 6},      // only the low two bits count: OR
        {600, 800, 0, 0, 40, 19, ROP_REPLACE},  // from the last rows of video memory
    };
    for (const CopyCase& c : cases) {
        if (!copy_and_check(c)) return;
    }
}

TEST_F(PlanesCopy, CopyRectMatchesTheExpectedPictureForRandomBlocks) {
    // The fixed seed repeats the same 150 blocks on each run, and describe() names the one that
    // fails.
    std::mt19937 rng(777);
    for (int n = 0; n < 150; ++n) {
        CopyCase c;
        c.w = int16_t(1 + rng() % 120);
        c.h = int16_t(1 + rng() % 12);
        c.sx = int16_t(rng() % (640 - c.w + 1));
        // About half the blocks get any column that fits. The others land within 8 pixels of the
        // source, clamped to the screen, so that close overlaps and small shifts turn up often.
        // The row is chosen likewise, within 2 rows.
        c.dx = int16_t(rng() % 2 ? rng() % (640 - c.w + 1) : std::clamp<int>(c.sx + int(rng() % 17) - 8, 0, 640 - c.w));
        // h is at most 12, so the divisor is at least 48, and the block ends above row 60. Keeping
        // the blocks in so few rows makes overlaps more frequent.
        c.sy = int16_t(rng() % (60 - c.h));
        c.dy = int16_t(rng() % 2 ? rng() % (60 - c.h) : std::clamp<int>(c.sy + int(rng() % 5) - 2, 0, 60 - c.h - 1));
        c.op = RasterOp(rng() % 4);
        if (!copy_and_check(c)) return;
    }
}

TEST_F(Planes, SaveAreaBelowTheScreenKeepsAndRestoresABoxArea) {
    // 136 and 368 are multiples of 8, so the box covers whole bytes, 46 in each row.
    const int16_t x = 136, y = 100, w = 368, h = 90;
    copy_rect(x, y, x, SAVE_AREA_ROW, w, h, ROP_REPLACE);
    // From here `expected` holds both the untouched screen and the copy in the save area. It is
    // not changed again, so the last check requires the box to be back and the saved copy to be
    // intact.
    expect_copy(before, expected, {x, y, x, SAVE_AREA_ROW, w, h, ROP_REPLACE});
    expect_screen("save");

    // These drawings stay inside the box. Anything they put outside it would survive the restore
    // and fail the last check.
    fill_rect(x, y, int16_t(x + w - 1), int16_t(y + h - 1), 1, 7);
    hline(x, int16_t(x + w - 1), int16_t(y + 3), 7, 0);
    xor_rect(int16_t(x + 10), int16_t(y + 10), int16_t(x + 100), int16_t(y + 40));

    copy_rect(x, SAVE_AREA_ROW, x, y, w, h, ROP_REPLACE);
    expect_screen("restore");
}

TEST_F(Planes, ZeroSizedCopyChangesNothing) {
    // Zero width and zero height are tried separately, since each ends a different loop.
    copy_rect(10, 10, 20, 20, 0, 5, ROP_REPLACE);
    copy_rect(10, 10, 20, 20, 5, 0, ROP_XOR);
    expect_screen("empty copy");
}

TEST_F(Planes, PrimitivesLeaveTheAdapterAtRestForTheNextFill) {
    // Leftover set/reset colour, latches and read map must not leak into a fill.
    const std::function<void()> steps[] = {
        [] { fill_rect(3, 3, 50, 9, 3, 9); },       [] { hline(5, 70, 12, 5, 6); },
        [] { vline(33, 0, 40, 6, 2); },             [] { xor_rect(1, 1, 30, 30); },
        [] { copy_rect(7, 0, 100, 3, 50, 20, 3); }, [] { set_palette_registers(Palette16{}); },
        [] { set_video_mode(0x92); },
    };
    for (const auto& step : steps) {
        step();
        // What the step drew is not judged here. It is taken as the starting picture, so only the
        // fill that follows is compared.
        accept();
        fill_rect(200, 100, 263, 103, 1, 13);
        for (int y = 100; y <= 103; ++y)
            for (int x = 200; x <= 263; ++x) expected.set(x, y, 13);
        expect_screen("fill after a primitive");
        if (HasFailure()) return;
    }
}

TEST_F(Planes, DrawingGoesOnlyThroughTheAdapterPorts) {
    std::vector<pc::PortAccess> traffic;
    pc::set_port_watch([&](const pc::PortAccess& a) { traffic.push_back(a); });
    fill_rect(3, 3, 300, 9, 2, 9);
    hline(5, 370, 12, 5, 6);
    vline(33, 0, 40, 6, 2);
    xor_rect(1, 1, 30, 30);
    copy_rect(7, 0, 100, 3, 50, 20, 3);
    pc::set_port_watch(nullptr);
    // Without this check the loop below would pass on an empty list, for example if the watch had
    // seen nothing.
    ASSERT_FALSE(traffic.empty());
    for (const auto& a : traffic) {
        EXPECT_TRUE(a.write);
        // 0x3CE and 0x3CF are the graphics controller's index and data ports, and 0x3C4 and 0x3C5
        // are the sequencer's. Reading registers back is ruled out as well.
        EXPECT_TRUE(a.port == 0x3CE || a.port == 0x3CF || a.port == 0x3C4 || a.port == 0x3C5) << a.port;
    }
}

TEST_F(Planes, PerByteBitMasksSelectTheIndexOnlyOnce) {
    // A line of any length programs the index port the same number of times.
    auto index_writes = [](auto draw) {
        // Counts writes to the graphics controller's index port during one draw. Once the bit mask
        // register is selected, new masks need only the data port, so the count must not grow with
        // the number of bytes or rows.
        int n = 0;
        pc::set_port_watch([&](const pc::PortAccess& a) { n += a.write && a.port == 0x3CE; });
        draw();
        pc::set_port_watch(nullptr);
        return n;
    };
    EXPECT_EQ(index_writes([] { hline(3, 20, 5, 4, 1); }), index_writes([] { hline(3, 600, 6, 4, 1); }));
    EXPECT_EQ(index_writes([] { vline(3, 0, 2, 4, 1); }), index_writes([] { vline(3, 0, 400, 4, 1); }));
}

TEST_F(Planes, SetPaletteRegistersLoadsAllSixteenAndTurnsTheDisplayBackOn) {
    Palette16 pal;
    for (int i = 0; i < 16; ++i) pal[i] = uint8_t(0x3F - i);
    for (uint16_t crt : {uint16_t(0x3D4), uint16_t(0x3B4)}) {
        // The attribute controller's flip-flop is reset by reading the status port at CRT base +
        // 6: 0x3DA for colour, 0x3BA for mono. The base comes from the BIOS data area, so changing
        // it here must move the read.
        pc::pokew(pc::BIOS_DATA_SEG, pc::BDA_CRT_BASE, crt);
        // The attribute port takes index and data in turn. With the flip-flop left halfway,
        // indexes would be taken as data unless the routine resets it first. This index also has
        // bit 5 clear, which turns the display off.
        pc::outp(0x3C0, 0x05);  // leave the flip-flop expecting data
        std::vector<pc::PortAccess> traffic;
        pc::set_port_watch([&](const pc::PortAccess& a) { traffic.push_back(a); });
        set_palette_registers(pal);
        pc::set_port_watch(nullptr);
        // One status read, 16 pairs of index and data, and one last write that turns the display
        // back on.
        ASSERT_EQ(traffic.size(), 1u + 32u + 1u);
        EXPECT_FALSE(traffic[0].write);
        EXPECT_EQ(traffic[0].port, crt + 6);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(pc::attr_register(uint8_t(i)), pal[i]) << i;
        EXPECT_TRUE(pc::display_enabled());
        // New values for the second pass, so registers left over from the first cannot satisfy it.
        for (int i = 0; i < 16; ++i) pal[i] = uint8_t(i * 3);
    }
}

TEST_F(Planes, SetVideoModeSelectsTheScreenHeight) {
    set_video_mode(0x10);
    EXPECT_EQ(pc::visible_height(), 350);
    EXPECT_EQ(pc::current_video_mode(), 0x10);
    set_video_mode(0x12);
    EXPECT_EQ(pc::visible_height(), 480);
    // SetUp filled the planes with noise, so a zero here comes from the mode change.
    EXPECT_EQ(pc::pixel_at(100, 100), 0);  // planes cleared
}

TEST(PlaneHelpers, ComplementAndByteRotations) {
    // The low four bits give the inverse of a colour: 5 becomes 10, the same result that xor_rect
    // has on the screen.
    EXPECT_EQ(complement_word(0x0005) & 0x0F, 10);
    EXPECT_EQ(uint16_t(complement_word(0x1234)), 0xEDCB);
    EXPECT_EQ(complement_word(-1), 0);
    struct Rot {
        int16_t v, n, right, left;
    };
    // Only the low byte of the value counts: 0x1F0 rotated by 4 gives 0x0F. Counts work modulo 8,
    // so 8 changes nothing, 10 acts as 2 and 255 as 7. 0x12 rotated right by 3 is 0x42, since its
    // low bits 010 move to the top.
    const Rot cases[] = {
        {0x81, 1, 0xC0, 0x03}, {0x3F, 0, 0x3F, 0x3F}, {0x3F, 8, 0x3F, 0x3F},   {0x1F0, 4, 0x0F, 0x0F},
        {0x01, 7, 0x02, 0x80}, {0xAA, 255, 0x55, 0x55}, {0xC3, 10, 0xF0, 0x0F}, {0x12, 3, 0x42, 0x90},
    };
    for (const Rot& r : cases) {
        EXPECT_EQ(ror_byte(r.v, r.n), r.right) << r.v << " ror " << r.n;
        EXPECT_EQ(rol_byte(r.v, r.n), r.left) << r.v << " rol " << r.n;
    }
}

}  // namespace
