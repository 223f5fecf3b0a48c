/*
 * Checks that a pop-up window can cover part of the text screen and give it back exactly, in the
 * cell map, the pixels and the far-heap block count. The fixture fills the map with varied cells
 * and paints it, then each test takes snapshots, saves or opens, disturbs the area, and restores
 * or closes. Saved blocks sit in a shared slot table indexed by slot number minus one, with their
 * right and bottom edges in parallel arrays. A save has to come before its restore and use the
 * same slot number.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/farheap.h"
#include "screen/frames.h"
#include "screen/text.h"
#include "tests/runtime/screen_machine.h"

namespace {

// "环 境 设 定"
const char TITLE[] = "\xBB\xB7\x20\xBE\xB3\x20\xC9\xE8\x20\xB6\xA8";

class Popup : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        fill_map();
        // The loops in fill_map write cells directly, so the screen is painted from the map here.
        // Later pixel comparisons need the two to agree.
        redraw_rect(0, 0, 79, g_screen_rows);
    }

    // Every cell different: backgrounds, lines, frames, characters and a few
    // double-byte characters, one of them split by the saved block's right edge.
    static void fill_map() {
        // g_screen_rows is the index of the last row, not a count, hence the inclusive bound.
        for (uint16_t r = 0; r <= g_screen_rows; ++r)
            for (uint16_t c = 0; c < MAP_COLUMNS; ++c) {
                ScreenCell& cell = map_cell(c, r);
                cell.bg_pattern = uint16_t((c + r) % 8);
                cell.bg_colour = uint16_t((c * 3 + r) % 16);
                cell.char_colour = uint16_t((c + 2 * r + 5) % 16);
                // The result stays within '!' to 'z', so no filler byte can pass for half of a
                // double-byte character. Column 18, row 5 gives 131 % 90 = 41, which is 'J'.
                cell.ch = uint16_t('!' + (c * 7 + r) % 90);
                cell.bottom_style = uint16_t(r % 3 == 0 ? 7 : 0);
                cell.bottom_colour = 12;
                cell.left_style = uint16_t(c % 5 == 0 ? 4 : 0);
                cell.left_colour = 14;
                cell.attr = uint16_t(c % 11 == 0 ? ATTR_INVERSE : 0);
            }
        const char* han = "\xC7\xE0\xBA\xCC";  // 青禾
        for (uint16_t r : {6, 7, 9}) {
            // Column 62 is the last one saved for a window ending at column 60, so the lead byte
            // is in the block and its trail at 63 is not.
            store_cell_char(62, r, uint8_t(han[0]), ATTR_LEAD, 15);
            store_cell_char(63, r, uint8_t(han[1]), ATTR_TRAIL, 15);
            store_cell_char(30, r, uint8_t(han[2]), ATTR_LEAD, 1);
            store_cell_char(31, r, uint8_t(han[3]), ATTR_TRAIL, 1);
        }
    }

    static int used_slots() {
        int n = 0;
        for (auto* s : g_save_slots) n += s != nullptr;
        return n;
    }
};

// Comparing raw bytes covers every field without naming it.
bool same_cell(const ScreenCell& a, const ScreenCell& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(Popup, SavesTheCellsUnderTheWindowAndItsShadowAndPutsThemBack) {
    const CellMap map_before = g_cell_map;
    const auto screen_before = grab(whole_screen());
    const uint32_t blocks_before = pc::far_heap_blocks();

    open_popup(18, 5, 60, 8, TITLE, 8);

    ASSERT_NE(g_save_slots[7], nullptr);
    EXPECT_EQ(used_slots(), 1);
    // The block is larger than the window by its shadow: two columns (60 + 2) and one row (8 + 1).
    EXPECT_EQ(g_save_right[7], 62);
    EXPECT_EQ(g_save_bottom[7], 9);
    const ScreenCell* saved = g_save_slots[7];
    // Cells lie row by row, 45 to a row, so the cell at column 18, row 6 is element 45.
    for (uint16_t r = 5; r <= 9; ++r)
        for (uint16_t c = 18; c <= 62; ++c)
            EXPECT_TRUE(same_cell(*saved++, map_before.cells[c + MAP_COLUMNS * r])) << c << "," << r;

    EXPECT_EQ(g_popup_shift, POPUP_SHIFT);
    int16_t x = 1, y = 1;
    // The coordinates are converted in place. Cell 1,1 normally maps to 8,21; the open window
    // moves that 3 pixels right and down.
    text_to_pixel(x, y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 24);
    EXPECT_EQ(g_lead_pending, 0);

    // The window's cells are cleared, its body black; nothing else in the map moved.
    for (uint16_t r = 0; r <= g_screen_rows; ++r)
        for (uint16_t c = 0; c < MAP_COLUMNS; ++c) {
            const ScreenCell& now = map_cell(c, r);
            // The shadow at columns 61-62 and row 9 counts as unchanged here: it exists only as
            // pixels, not in the map.
            if (c < 18 || c > 60 || r < 5 || r > 8) {
                EXPECT_TRUE(same_cell(now, map_before.cells[c + MAP_COLUMNS * r])) << c << "," << r;
                continue;
            }
            ScreenCell expected{};
            // Row 5 is the title row and keeps pattern 0; rows 6 to 8 are the body.
            if (r > 5) expected.bg_pattern = 1;
            EXPECT_TRUE(same_cell(now, expected)) << c << "," << r;
        }

    // Drawing stayed inside the saved block: columns 18-62, rows 5-9.
    const PixelRect block{18 * 8, 18 * 5 + 3, 45 * 8, 5 * 18};
    const auto open_screen = grab(whole_screen());
    int outside = 0;
    for (int py = 0; py < pc::visible_height(); ++py)
        for (int px = 0; px < pc::SCREEN_WIDTH; ++px) {
            size_t i = size_t(py) * pc::SCREEN_WIDTH + size_t(px);
            // Counting strays gives one failure message instead of one per pixel.
            if (open_screen[i] != screen_before[i] && !block.contains(px, py)) ++outside;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(pc::pixel_at(block.x, block.y), 9);                               // outer ring
    EXPECT_EQ(pc::pixel_at(block.x + block.w - 1, block.y + block.h - 1), 0);   // shadow corner
    EXPECT_EQ(pc::pixel_at(block.x + 3, block.y + 3), 15);                      // raised title bar
    // Row 7 starts at y = 129; adding the 3-pixel shift and 9 more lands inside a body row.
    EXPECT_EQ(pc::pixel_at(block.x + 30, 18 * 7 + 3 + 3 + 9), 0);               // black body

    close_popup(18, 5, 60, 8, 8);
    EXPECT_EQ(g_save_slots[7], nullptr);
    EXPECT_EQ(g_popup_shift, 0);
    // The earlier conversion overwrote both variables, so they are set again.
    x = 1, y = 1;
    text_to_pixel(x, y);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 21);
    EXPECT_EQ(std::memcmp(&map_before, &g_cell_map, sizeof g_cell_map), 0);
    EXPECT_EQ(grab(whole_screen()), screen_before);
    EXPECT_EQ(pc::far_heap_blocks(), blocks_before);
}

TEST_F(Popup, BusySlotKeepsItsFirstBlock) {
    ASSERT_EQ(save_area(10, 2, 20, 4, 8), 0);
    SaveBuffer* first = g_save_slots[7];
    uint32_t blocks = pc::far_heap_blocks();
    const CellMap map = g_cell_map;
    // A refused save must leave the pointer, the edges and the heap alone, or the first block
    // could no longer be restored.
    EXPECT_EQ(save_area(0, 0, 5, 5, 8), SLOT_BUSY);
    EXPECT_EQ(g_save_slots[7], first);
    EXPECT_EQ(g_save_right[7], 20);
    EXPECT_EQ(g_save_bottom[7], 4);
    EXPECT_EQ(pc::far_heap_blocks(), blocks);
    EXPECT_EQ(std::memcmp(&map, &g_cell_map, sizeof g_cell_map), 0);
    EXPECT_EQ(restore_area(10, 2, 8), 1);
    EXPECT_EQ(g_save_slots[7], nullptr);
}

TEST_F(Popup, SlotNumbersOutsideTheTableAreRefused) {
    const CellMap map = g_cell_map;
    const uint32_t blocks = pc::far_heap_blocks();
    // Valid numbers run from 1 to 51; 0 and 52 are the nearest values outside.
    for (int16_t slot : {0, -1, 52}) {
        EXPECT_EQ(save_area(1, 1, 4, 4, slot), SLOT_INVALID) << slot;
        EXPECT_EQ(restore_area(1, 1, slot), 0) << slot;
    }
    // Upper slots are offset by 20, so 32 would become 52.
    EXPECT_EQ(save_area_upper(1, 1, 4, 4, 32), SLOT_INVALID);
    EXPECT_EQ(used_slots(), 0);
    EXPECT_EQ(pc::far_heap_blocks(), blocks);
    EXPECT_EQ(std::memcmp(&map, &g_cell_map, sizeof g_cell_map), 0);
    EXPECT_EQ(save_area(1, 1, 4, 4, 51), 0);  // the last slot exists
    EXPECT_EQ(restore_area(1, 1, 51), 1);
}

TEST_F(Popup, UpperSlotsStartAtTwentyOne) {
    ASSERT_EQ(save_area_upper(3, 3, 9, 6, 1), 0);
    EXPECT_NE(g_save_slots[20], nullptr);
    EXPECT_EQ(used_slots(), 1);
    // Plain slot 21 and upper slot 1 share one table entry.
    EXPECT_EQ(save_area(0, 0, 1, 1, 21), SLOT_BUSY);
    clear_cell_attrs(3, 3, 9, 6, 1, 1, 1, 1, 1);
    EXPECT_EQ(restore_area_upper(3, 3, 0, 0, 1), 1);
    EXPECT_EQ(used_slots(), 0);
}

TEST_F(Popup, SavedBlockIsClampedToTheScreen) {
    // Columns beyond 78 and rows beyond R stop there; the corners are put in order.
    ASSERT_EQ(save_area(79, 30, 70, 20, 5), 0);
    EXPECT_EQ(g_save_right[4], 78);
    EXPECT_EQ(g_save_bottom[4], 22);
    const CellMap map = g_cell_map;
    clear_cell_attrs(70, 20, 78, 22, 1, 1, 1, 1, 1);
    EXPECT_EQ(restore_area(70, 20, 5), 1);
    EXPECT_EQ(std::memcmp(&map, &g_cell_map, sizeof g_cell_map), 0);
}

TEST_F(Popup, RestoringAnEmptySlotChangesNothing) {
    const CellMap map = g_cell_map;
    const auto screen = grab(whole_screen());
    // Pixels drawn past the map stay where nothing is repainted.
    fill_rect(200, 200, 215, 215, 1, 13);
    const auto marked = grab(whole_screen());
    // Cell 25,11 starts at pixel 200,201, inside the marked square, so a stray repaint would erase
    // the mark.
    EXPECT_EQ(restore_area(25, 11, 3), 0);
    EXPECT_EQ(restore_area(0, 0, 4), 0);
    EXPECT_EQ(std::memcmp(&map, &g_cell_map, sizeof g_cell_map), 0);
    EXPECT_EQ(grab(whole_screen()), marked);
    // Shows that the mark really changed the screen; otherwise the check above would prove
    // nothing.
    EXPECT_NE(marked, screen);
}

TEST_F(Popup, RestoreNeverReadsPastTheSavedBlock) {
    ASSERT_EQ(save_area(40, 10, 44, 12, 2), 0);
    const CellMap map = g_cell_map;
    clear_cell_attrs(40, 10, 44, 12, 1, 1, 1, 1, 1);
    // A corner further up-left than the saved one would need more cells than were kept.
    EXPECT_EQ(restore_area(30, 5, 2), 1);
    EXPECT_EQ(std::memcmp(&map, &g_cell_map, sizeof g_cell_map), 0);
}

TEST_F(Popup, PackAndUnpackCopyTheChosenFieldGroups) {
    ScreenCell src{};
    src.bg_pattern = 5, src.frame_style = 3, src.bottom_style = 6, src.top_style = 2, src.bg_colour = 9;
    src.frame_colour = 1, src.bottom_colour = 2, src.top_colour = 3, src.char_colour = 4;
    src.ch = 0xB0, src.attr = ATTR_LEAD | ATTR_MARK, src.edge_top = 1, src.edge_right = 1;
    src.left_colour = 11, src.left_style = 5;
    ScreenCell chars_only{};
    chars_only.ch = src.ch, chars_only.attr = src.attr, chars_only.char_colour = src.char_colour;
    ScreenCell rest = src;
    rest.ch = 0, rest.attr = 0, rest.char_colour = 0;

    map_cell(3, 3) = src;
    ScreenCell buf[1];
    // Group 1 is the character, its attributes and its colour, group 2 is everything else, and 3
    // is both.
    for (int16_t which : {1, 2, 3}) {
        // Starting from a zeroed cell exposes any field copied outside the chosen group.
        buf[0] = ScreenCell{};
        pack_cells(3, 3, 3, 3, buf, which);
        EXPECT_TRUE(same_cell(buf[0], which == 1 ? chars_only : which == 2 ? rest : src)) << which;
        map_cell(4, 4) = ScreenCell{};
        unpack_cells(4, 4, 4, 4, &src, which);
        EXPECT_TRUE(same_cell(map_cell(4, 4), which == 1 ? chars_only : which == 2 ? rest : src)) << which;
    }
    // Row by row from the top-left cell.
    ScreenCell two[4];
    pack_cells(5, 7, 6, 8, two, 3);
    EXPECT_TRUE(same_cell(two[1], map_cell(6, 7)));
    EXPECT_TRUE(same_cell(two[2], map_cell(5, 8)));
}

TEST_F(Popup, NoMemoryTellsTheUserTwiceAndTheWindowStays) {
    open_message_area();
    // The reference picture is taken while memory is still available, for comparison with the
    // boxes shown on failure.
    show_message_box(ERR_NO_MEMORY);
    const auto memory_box = grab(message_band());
    close_message_area();
    const auto screen_before = grab(whole_screen());
    // Capacity minus free space is the amount in use, so nothing is left for the next allocation.
    pc::set_far_heap_capacity(pc::far_heap_capacity() - pc::farcoreleft());

    EXPECT_EQ(save_area(18, 5, 62, 9, 8), SLOT_NO_MEMORY);
    ASSERT_EQ(seen.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(seen_rect(i, message_band()), memory_box) << i;
    EXPECT_EQ(g_save_slots[7], nullptr);
    EXPECT_EQ(grab(whole_screen()), screen_before);

    // The window is drawn all the same; closing it finds nothing to put back.
    open_popup(18, 5, 60, 8, TITLE, 8);
    // Opening tries the save again, adding two more messages to the first two.
    EXPECT_EQ(seen.size(), 4u);
    const auto open_screen = grab(whole_screen());
    close_popup(18, 5, 60, 8, 8);
    // The text shift is undone even though no block was restored.
    EXPECT_EQ(g_popup_shift, 0);
    EXPECT_EQ(grab(whole_screen()), open_screen);
}

}  // namespace
