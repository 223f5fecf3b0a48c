// Screen furniture at its pixel rows on EGA and VGA, and ruling lines: what each
// operation draws, what it records, and where a repaint from the map puts it.
#include <cstring>

#include "tests/screen/textscreen_fixture.h"

namespace {

using namespace textscreen_test;

class Frames : public TextScreen {};

// Colour of each pixel row along column x, or of each column along row y.
std::vector<int> column(int x, int y0, int y1) {
    std::vector<int> v;
    for (int y = y0; y <= y1; ++y) v.push_back(pc::pixel_at(x, y));
    return v;
}
std::vector<int> row_px(int y, int x0, int x1) {
    std::vector<int> v;
    for (int x = x0; x <= x1; ++x) v.push_back(pc::pixel_at(x, y));
    return v;
}

struct LayoutRows {
    uint8_t mode;
    int border_bottom;  // 18R - 15
    int status_top, status_bottom;
};
class ScreenLayout : public TextScreen, public ::testing::WithParamInterface<LayoutRows> {};

TEST_P(ScreenLayout, FurnitureLiesOnItsPixelRows) {
    const LayoutRows& k = GetParam();
    boot_screen(k.mode);
    const int h = pc::visible_height();
    fill_rect(0, 0, 639, int16_t(h - 1), 1, 14);  // whatever was there before
    draw_title_bar();
    draw_left_bar();
    draw_right_bar();
    draw_screen_border();
    draw_status_line(3);

    // Down column 300 (inside the body) and column 3 (the left bar).
    std::vector<int> want_mid, want_left;
    for (int y = 0; y < h; ++y) {
        int mid = 14, left = 14;
        if (y <= 19) mid = left = 7;
        else if (y == 20 || y == k.border_bottom) mid = 9;
        else if (y < k.border_bottom) mid = 0;
        if (y >= 19 && y <= k.border_bottom) left = 7;
        if (y >= k.status_top && y <= k.status_bottom) mid = left = 7;
        want_mid.push_back(mid);
        want_left.push_back(left);
    }
    EXPECT_EQ(column(300, 0, h - 1), want_mid);
    EXPECT_EQ(column(3, 0, h - 1), want_left);
    EXPECT_EQ(column(636, 0, h - 1), want_left);
    // Across a body row: bar, border at 7 and 632, black body between.
    std::vector<int> across;
    for (int x = 0; x < 640; ++x) across.push_back(x <= 6 || x >= 633 ? 7 : (x == 7 || x == 632) ? 9 : 0);
    EXPECT_EQ(row_px(100, 0, 639), across);
    // The map: the status rows and the title row grey, nothing else kept.
    for (uint16_t r : {uint16_t(0), uint16_t(g_screen_rows - 1), g_screen_rows})
        for (uint16_t c : {uint16_t(0), uint16_t(40), uint16_t(79)}) {
            EXPECT_EQ(map_cell(c, r).bg_pattern, 1) << c << "," << r;
            EXPECT_EQ(map_cell(c, r).bg_colour, 7) << c << "," << r;
        }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayout,
                         ::testing::Values(LayoutRows{EGA_MODE, 291, 292, 333}, LayoutRows{VGA_MODE, 381, 382, 423}));

TEST_F(Frames, StatusBandsClearTheirRowsInTheMap) {
    boot_screen(EGA_MODE);
    for (uint16_t r = 15; r <= 17; ++r) store_text_rect(0, r, 78, r, "text", ATTR_INVERSE, 5);
    record_grid_lines(0, 16, 10, 16, 4, 9);
    draw_status_line(1);
    EXPECT_EQ(get_cell_info(3, 16), 0);
    EXPECT_EQ(map_cell(3, 16).top_style, 0);
    EXPECT_NE(get_cell_info(3, 17), 0);  // row R untouched by kind 1
    std::vector<int> band(25, 0);  // rows 290..314: grey 292..311
    std::fill(band.begin() + 2, band.begin() + 22, 7);
    EXPECT_EQ(column(300, 290, 314), band);
    draw_status_line(2);
    EXPECT_EQ(get_cell_info(3, 17), 0);
    EXPECT_EQ(pc::pixel_at(300, 312), 0);  // the row between the two bands
    EXPECT_EQ(pc::pixel_at(300, 313), 7);
    EXPECT_EQ(pc::pixel_at(300, 333), 7);
    EXPECT_EQ(pc::pixel_at(300, 334), 0);
    EXPECT_NE(get_cell_info(3, 15), 0);
    const Shot before = Shot::take();
    draw_status_line(0);
    draw_status_line(4);
    EXPECT_EQ(diff(Shot::take(), before), "");
}

TEST_F(Frames, BoxLinesRepaintFromTheirRecords) {
    struct Case {
        uint16_t col, row;
        int16_t length, style, colour, kind;
        int dx_drawn, dx_repainted;  // for vertical kinds: the line's x from the cell's left
        int dy_drawn, dy_repainted;  // for horizontal kinds: the line's y from the cell's top
    };
    const Case cases[] = {
        {35, 6, 3, 3, 9, BOX_LEFT, 0, 0, -1, -1},
        {10, 4, 2, 7, 15, BOX_RIGHT, 6, 8, -1, -1},  // two pixels wide, moved right on repaint
        {12, 9, 4, 4, 12, BOX_RIGHT, 7, 8, -1, -1},
        {20, 10, 5, 4, 11, BOX_TOP, -1, -1, 0, 0},
        {20, 12, 5, 7, 13, BOX_BOTTOM, -1, -1, 16, 16},
    };
    for (const Case& k : cases) {
        boot_screen(VGA_MODE);
        draw_box_lines(k.col, k.row, k.length, k.style, k.colour, k.kind);
        const PixelPos p = cell_pixel(k.col, k.row);
        const bool vertical = k.kind == BOX_LEFT || k.kind == BOX_RIGHT;
        auto lit = [&](int dx_or_dy) {
            int n = 0;
            if (vertical) {
                for (int y = p.y; y < p.y + 18 * k.length; ++y) n += pc::pixel_at(p.x + dx_or_dy, y) == k.colour;
            } else {
                for (int x = p.x; x < p.x + 8 * k.length; ++x) n += pc::pixel_at(x, p.y + dx_or_dy) == k.colour;
            }
            return n;
        };
        const int drawn_at = vertical ? k.dx_drawn : k.dy_drawn;
        const int repainted_at = vertical ? k.dx_repainted : k.dy_repainted;
        const int drawn = lit(drawn_at);
        EXPECT_GT(drawn, 0) << "kind " << k.kind;
        // Blank the area and repaint the cells from the map, plus the column right of them.
        const Shot first = Shot::take();
        fill_rect(p.x, p.y, int16_t(p.x + 8 * k.length + 15), int16_t(p.y + 18 * k.length + 17), 1, 0);
        redraw_rect(k.col, k.row, uint16_t(k.col + (vertical ? 1 : k.length - 1)),
                    uint16_t(k.row + (vertical ? k.length - 1 : 0)));
        EXPECT_EQ(lit(repainted_at), drawn) << "kind " << k.kind;
        if (drawn_at == repainted_at) {
            EXPECT_EQ(diff(Shot::take(), first), "") << "kind " << k.kind;
        }
        if (k.style >= 5) {
            EXPECT_EQ(lit(repainted_at + 1), drawn) << "kind " << k.kind << ": two pixels thick";
        }
    }
}

TEST_F(Frames, BoxLinesRecordExactlyTheirCells) {
    draw_box_lines(35, 6, 3, 3, 9, BOX_LEFT);
    for (uint16_t r = 5; r <= 10; ++r) {
        const bool in = r >= 6 && r <= 8;
        EXPECT_EQ(map_cell(35, r).left_style, in ? 3 : 0) << r;
        EXPECT_EQ(map_cell(35, r).left_colour, in ? 9 : 0) << r;
    }
    draw_box_lines(4, 3, 5, 6, 2, BOX_BOTTOM);
    for (uint16_t c = 3; c <= 10; ++c) EXPECT_EQ(map_cell(c, 3).bottom_style, c >= 4 && c <= 8 ? 6 : 0) << c;
    const CellMap before = g_cell_map;
    draw_box_lines(50, 5, 0, 4, 9, BOX_BOTTOM);  // no cells, no line
    draw_box_lines(50, 5, -2, 4, 9, BOX_LEFT);
    EXPECT_EQ(std::memcmp(&before, &g_cell_map, sizeof before), 0);
}

TEST_F(Frames, GridBoxEnclosesItsCells) {
    record_grid_lines(2, 2, 6, 5, 4, 15);
    for (uint16_t r = 0; r <= 7; ++r)
        for (uint16_t c = 0; c <= 8; ++c) {
            const bool top = (r == 2 || r == 5) && c >= 2 && c <= 5;
            const bool left = (c == 2 || c == 6) && r >= 2 && r <= 4;
            EXPECT_EQ(map_cell(c, r).top_style, top ? 4 : 0) << c << "," << r;
            EXPECT_EQ(map_cell(c, r).left_style, left ? 4 : 0) << c << "," << r;
        }
    redraw_rect(2, 2, 6, 5);
    // A closed white outline around cells 2..5 x 2..4.
    const int x0 = 16, x1 = 48, y0 = cell_pixel(0, 2).y, y1 = cell_pixel(0, 5).y;
    for (int x = x0; x < x1; ++x) {
        EXPECT_EQ(pc::pixel_at(x, y0), 15) << x;
        EXPECT_EQ(pc::pixel_at(x, y1), 15) << x;
    }
    for (int y = y0; y < y1; ++y) {
        EXPECT_EQ(pc::pixel_at(x0, y), 15) << y;
        EXPECT_EQ(pc::pixel_at(x1, y), 15) << y;
    }
    EXPECT_EQ(pc::pixel_at(x0 + 1, y0 + 1), 0);
    const CellMap before = g_cell_map;
    record_grid_lines(9, 9, 9, 9, 4, 15);
    EXPECT_EQ(std::memcmp(&before, &g_cell_map, sizeof before), 0);
}

TEST_F(Frames, FrameRecordsFlagsOnTheBorderCells) {
    record_frame(10, 3, 13, 5, 7, 12);
    for (uint16_t r = 3; r <= 5; ++r)
        for (uint16_t c = 10; c <= 13; ++c) {
            const ScreenCell& k = map_cell(c, r);
            const bool border = r == 3 || r == 5 || c == 10 || c == 13;
            EXPECT_EQ(k.edge_top, r == 3);
            EXPECT_EQ(k.edge_bottom, r == 5);
            EXPECT_EQ(k.edge_left, c == 10);
            EXPECT_EQ(k.edge_right, c == 13);
            EXPECT_EQ(k.frame_style, border ? 7 : 0);
            EXPECT_EQ(k.frame_colour, border ? 12 : 0);
        }
    record_frame(20, 7, 22, 7, 4, 9);  // one row: top and bottom everywhere
    for (uint16_t c = 20; c <= 22; ++c) EXPECT_TRUE(map_cell(c, 7).edge_top && map_cell(c, 7).edge_bottom);
    redraw_rect(10, 3, 13, 5);
    const PixelPos p = cell_pixel(10, 3), q = cell_pixel(13, 5);
    // Thick edges: two pixels inside the block on every side.
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(pc::pixel_at(p.x + 12, p.y + d), 12);
        EXPECT_EQ(pc::pixel_at(p.x + 12, q.y + 17 - d), 12);
        EXPECT_EQ(pc::pixel_at(p.x + d, p.y + 20), 12);
        EXPECT_EQ(pc::pixel_at(q.x + 7 - d, p.y + 20), 12);
    }
    EXPECT_EQ(pc::pixel_at(p.x + 12, p.y + 2), 0);
}

TEST_F(Frames, OutlinesInsideAndOutsideTheBlock) {
    draw_cell_outline(5, 3, 8, 4, 4, 10);
    const PixelPos p = cell_pixel(5, 3), q = cell_pixel(8, 4);
    EXPECT_EQ(pc::pixel_at(p.x, p.y), 10);
    EXPECT_EQ(pc::pixel_at(q.x + 7, q.y + 17), 10);
    EXPECT_EQ(pc::pixel_at(p.x + 1, p.y + 1), 0);
    draw_cell_outline_outside(5, 3, 8, 4, 4, 11);
    EXPECT_EQ(pc::pixel_at(p.x + 3, p.y - 1), 11);
    EXPECT_EQ(pc::pixel_at(p.x + 3, q.y + 18), 11);
    EXPECT_EQ(pc::pixel_at(p.x - 1, p.y + 3), 11);
    EXPECT_EQ(pc::pixel_at(q.x + 8, p.y + 3), 11);
    EXPECT_EQ(pc::pixel_at(p.x - 1, p.y - 1), 0);  // corners left out
    EXPECT_EQ(pc::pixel_at(q.x + 8, q.y + 18), 0);
    EXPECT_EQ(pc::pixel_at(p.x, p.y), 10);
}

TEST_F(Frames, BevelledPanelRecordsBackgroundAndFramesTheCells) {
    map_cell(12, 6).bg_colour = 3;
    store_cell_char(12, 6, 'X', 0, 14);
    draw_panel(10, 5, 20, 7, 2, 9);
    for (uint16_t c = 10; c <= 20; ++c) EXPECT_EQ(map_cell(c, 6).bg_colour, 9);
    EXPECT_EQ(map_cell(12, 6).bg_pattern, 0);
    EXPECT_EQ(map_cell(21, 6).bg_colour, 0);
    const PixelPos p = cell_pixel(10, 5), q = cell_pixel(20, 7);
    EXPECT_EQ(pc::pixel_at(p.x + 3, p.y + 3), 0);  // cells repaint black
    const int bottom = q.y + 18;                   // 1 pixel below row 7
    EXPECT_EQ(pc::pixel_at(p.x + 40, bottom), 0);
    EXPECT_EQ(pc::pixel_at(p.x - 2, bottom - 1), 15);  // the left bevel runs down to the bottom line,
    EXPECT_EQ(pc::pixel_at(p.x - 2, bottom), 0);       // which is drawn over its last pixel
    EXPECT_EQ(pc::pixel_at(p.x - 2, bottom + 1), 0);
    EXPECT_EQ(pc::pixel_at(q.x + 9, p.y + 5), 0);
    EXPECT_EQ(pc::pixel_at(q.x + 8, p.y + 5), 9);  // the filled margin between cells and bevel
    EXPECT_EQ(pc::pixel_at(p.x + 40, p.y - 1), 15);
    EXPECT_EQ(pc::pixel_at(p.x - 1, p.y + 5), 9);
    // The plain kind: solid background recorded and painted.
    draw_panel(30, 5, 32, 5, 1, 13);
    EXPECT_EQ(map_cell(31, 5).bg_pattern, 1);
    EXPECT_EQ(pc::pixel_at(cell_pixel(31, 5).x + 3, cell_pixel(31, 5).y + 3), 13);
}

TEST_F(Frames, PopupFrameRingsShadowAndInterior) {
    g_popup_shift = 3;
    draw_popup_frame(10, 4, 30, 8, 0);
    EXPECT_EQ(g_popup_shift, 3);
    g_popup_shift = 0;
    const PixelPos p = cell_pixel(10, 4), q = cell_pixel(30, 8);
    EXPECT_EQ(row_px(p.y + 40, p.x, p.x + 3), (std::vector<int>{9, 15, 9, 7}));
    EXPECT_EQ(row_px(p.y + 40, q.x + 10, q.x + 14), (std::vector<int>{7, 9, 15, 9, 0}));
    EXPECT_EQ(column(p.x + 50, q.y + 20, q.y + 24), (std::vector<int>{7, 9, 15, 9, 0}));
    EXPECT_EQ(column(p.x + 50, p.y, p.y + 3), (std::vector<int>{9, 15, 9, 7}));
    // Shadow to 23 pixels right and 35 below; outside it untouched.
    EXPECT_EQ(pc::pixel_at(q.x + 23, q.y + 35), 0);
    fill_rect(0, 0, 639, 479, 1, 14);
    draw_popup_frame(10, 4, 30, 8, 0);
    EXPECT_EQ(pc::pixel_at(q.x + 23, q.y + 35), 0);
    EXPECT_EQ(pc::pixel_at(q.x + 24, q.y + 35), 14);
    EXPECT_EQ(pc::pixel_at(q.x + 23, q.y + 36), 14);
    EXPECT_EQ(pc::pixel_at(p.x + 5, q.y + 30), 14);
    EXPECT_EQ(pc::pixel_at(p.x + 6, q.y + 30), 0);
    EXPECT_EQ(pc::pixel_at(q.x + 20, p.y + 5), 14);
    EXPECT_EQ(pc::pixel_at(q.x + 20, p.y + 6), 0);
    // Tinted: a light-blue band from below the title row over the given extra rows.
    draw_popup_frame_tinted(10, 4, 30, 8, 6);
    const PixelPos a = cell_pixel(9, 3);
    EXPECT_EQ(pc::pixel_at(a.x + 6, a.y + 17), 9);
    EXPECT_EQ(pc::pixel_at(a.x + 6, q.y + 24), 9);
    EXPECT_EQ(pc::pixel_at(a.x + 6, q.y + 25), 14);
}

}  // namespace
