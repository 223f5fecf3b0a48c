// A machine with the ASCII font program and a Chinese system loaded, a clean map
// and cursor, and pictures of the screen to compare.
#pragma once
#include "tests/support/files.h"
#include "tests/support/screen_grab.h"
#include "tests/support/test_machine.h"
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <cstring>

#include "fonts/fonts.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/resident.h"
#include "pc/vga.h"
#include "screen/screen.h"

namespace textscreen_test {

using test_support::EGA_MODE;
using test_support::VGA_MODE;

// Visible pixels, one colour index each.
struct Shot {
    int height = 0;
    std::vector<uint8_t> px;
    static Shot take() {
        Shot s;
        s.height = pc::visible_height();
        s.px = test_support::grab(test_support::whole_screen());
        return s;
    }
    uint8_t at(int x, int y) const { return px[size_t(y * 640 + x)]; }
    uint8_t& at(int x, int y) { return px[size_t(y * 640 + x)]; }
};

// "(x, y) 5 != 7" for the first few differing pixels; empty when equal.
inline std::string diff(const Shot& got, const Shot& want, int max_report = 6) {
    std::string out;
    int n = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < 640; ++x)
            if (got.at(x, y) != want.at(x, y) && n++ < max_report)
                out += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(got.at(x, y)) +
                       " != " + std::to_string(want.at(x, y)) + "; ";
    if (n > max_report) out += std::to_string(n) + " pixels differ";
    return out;
}

inline bool glyph_dot(const uint8_t* rows, int row_bytes, int x, int y) {
    return (rows[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
}
inline bool ascii_dot(uint8_t ch, int x, int y) { return glyph_dot(pc::ascii_glyph(ch), 1, x, y); }
inline bool hanzi_dot(uint16_t code, int x, int y) { return glyph_dot(pc::gb2312_glyph(code), 2, x, y); }

inline void boot_screen(uint8_t mode) { test_support::boot_test_screen(mode); }

class TextScreen : public ::testing::Test {
protected:
    void SetUp() override { boot_screen(VGA_MODE); }
    void TearDown() override { test_support::save_screen_on_failure(); }
};

// Video memory of the visible rows, the map and the cursor and pairing state.
struct Saved {
    std::array<std::vector<uint8_t>, 4> planes;
    CellMap map;
    uint16_t col, row;
    int16_t shown, pending;
    uint8_t pending_byte;
};
inline Saved save_state() {
    Saved s{{}, g_cell_map, g_cursor_col, g_cursor_row, g_cursor_shown, g_lead_pending, g_pending_lead_byte};
    const uint32_t bytes = uint32_t(80 * pc::visible_height());
    for (int p = 0; p < 4; ++p) {
        s.planes[size_t(p)].resize(bytes);
        for (uint32_t o = 0; o < bytes; ++o) s.planes[size_t(p)][o] = pc::plane_byte(p, uint16_t(o));
    }
    return s;
}
inline void restore_state(const Saved& s) {
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < s.planes[size_t(p)].size(); ++o) pc::set_plane_byte(p, uint16_t(o), s.planes[size_t(p)][o]);
    g_cell_map = s.map;
    g_cursor_col = s.col;
    g_cursor_row = s.row;
    g_cursor_shown = s.shown;
    g_lead_pending = s.pending;
    g_pending_lead_byte = s.pending_byte;
}

// Inverts, in a picture, the cursor block the map gives for (col, row): 16 pixels
// on either half of a double-byte character, else 8.
inline void invert_cursor_block(Shot& shot, uint16_t col, uint16_t row) {
    const ScreenCell& c = map_cell(col, row);
    const PixelPos p = cell_pixel(col, row);
    const int x0 = (c.attr & ATTR_TRAIL) ? p.x - 8 : p.x;
    const int x1 = (c.attr & ATTR_LEAD) ? p.x + 15 : p.x + 7;
    for (int y = p.y; y <= p.y + 17; ++y)
        for (int x = x0; x <= x1; ++x) shot.at(x, y) = uint8_t(15 - shot.at(x, y));
}

// Runs op (which writes, scrolls or recolours, but neither moves, shows nor hides
// the cursor) twice from the same state: once as it is, once with the cursor
// hidden. The first picture must be the second with the cursor block, in the
// shape of the cell now under it, inverted exactly when the cursor is shown.
inline void expect_cursor_kept(const std::function<void()>& op, const std::string& where) {
    const Saved before = save_state();
    op();
    const Shot got = Shot::take();
    const Saved after = save_state();
    restore_state(before);
    const int16_t shown = g_cursor_shown;
    if (shown) toggle_cursor(g_cursor_col, g_cursor_row);
    g_cursor_shown = 0;
    op();
    Shot want = Shot::take();
    EXPECT_EQ(std::memcmp(&g_cell_map, &after.map, sizeof(CellMap)), 0) << where << ": the cursor changed the map";
    EXPECT_EQ(after.shown, shown) << where;
    if (shown) invert_cursor_block(want, after.col, after.row);
    EXPECT_EQ(diff(got, want), "") << where;
    restore_state(after);
}

// The codes op asks of the font source (the INT 6Ah system of boot_screen), in order.
inline std::vector<uint16_t> glyph_codes_fetched(const std::function<void()>& op) {
    std::vector<uint16_t> codes;
    pc::set_int_watch([&](uint8_t n, const pc::Regs& r) {
        if (n == 0x6A) codes.push_back(r.ax);
    });
    op();
    pc::set_int_watch(nullptr);
    return codes;
}

// A screen of everything the map can hold, in a window of columns 2..61 and
// rows 2..R - 3: backgrounds of every pattern, frames, grid and bottom lines,
// ASCII and GB2312 text, inverse cells. Painted once from the map.
inline void fill_map_sample() {
    const uint16_t last_body = uint16_t(g_screen_rows - 2);
    for (uint16_t r = 1; r <= last_body; ++r)
        set_cell_background(1, r, 70, r, int16_t(r % 8), int16_t((r * 3) % 16));
    const char* lines[] = {
        "Ab\xB0\xA1" "c\xC4\xE3\xBA\xC3 x",
        "\xD6\xD0\xCE\xC4 ascii \xB2\xE2\xCA\xD4!",
        "12\xA3\xC1\xA3\xC2 z \xB1\xED",
    };
    for (uint16_t r = 2; r < last_body; ++r)
        store_text_rect(2, r, 61, r, lines[r % 3], r % 4 == 0 ? ATTR_INVERSE : 0, int16_t(15 - r % 7));
    record_grid_lines(3, 3, 20, 8, 4, 9);
    record_grid_lines(25, 2, 25, 9, 3, 15);
    record_bottom_lines(30, 4, 45, 4, 7, 12);
    record_frame(40, 6, 55, 10, 6, 14);
    record_frame(5, 10, 12, 10, 7, 2);
    redraw_rect(0, 0, 79, g_screen_rows);
}

}  // namespace textscreen_test
