// The text shadow against the dots and the map, after each operation that
// draws, paints over, inverts or moves pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/message.h"
#include "tests/screen/textscreen_fixture.h"
#include "tests/support/shadow_check.h"

namespace {

using test_support::shadow_bytes;
using test_support::shadow_disagreements;

// The text the map holds in row r as the painting shows it: a pair's bytes
// where both halves are there, a space for a cell without a glyph.
std::string map_text(uint16_t r) {
    // Starts all blank, so a cell that the loop skips reads as a space without being written.
    std::string s(80, ' ');
    for (uint16_t c = 0; c < 80; ++c) {
        const ScreenCell& cell = map_cell(c, r);
        if (cell.attr & ATTR_LEAD) {
            // A lead in column 79, or one whose right neighbour is not a trail, stays a space. The
            // column test comes first so that no cell past the row's end is read.
            if (c + 1 < 80 && (map_cell(uint16_t(c + 1), r).attr & ATTR_TRAIL)) {
                s[c] = char(cell.ch);
                s[c + 1] = char(map_cell(uint16_t(c + 1), r).ch);
                // Steps over the trail just copied. A trail reached by the loop itself has lost
                // its lead, fails the test below and stays a space.
                ++c;
            }
        } else if (!(cell.attr & ATTR_TRAIL) && cell.ch) {
            s[c] = char(cell.ch);
        }
    }
    return s;
}

// A copy of the whole shadow, taken before an operation that is later undone, so that the undoing
// can be compared row by row.
std::vector<std::string> all_rows() {
    std::vector<std::string> rows;
    for (uint16_t r = 0; r < pc::shadow_rows(); ++r) rows.push_back(shadow_bytes(r));
    return rows;
}

// The columns of row r whose glyph is highlighted (inverted an odd number of times).
std::string highlighted(uint16_t r) {
    // Each column number is followed by a space, the last one too; a string compared with this
    // must be built the same way.
    std::string cols;
    const pc::ShadowRow row = pc::shadow_row(r);
    for (size_t c = 0; c < row.size(); ++c)
        if (row[c].kind != pc::ShadowCell::EMPTY && row[c].inverted) cols += std::to_string(c) + " ";
    return cols;
}

// "环 境 设 定"
const char TITLE[] = "\xBB\xB7\x20\xBE\xB3\x20\xC9\xE8\x20\xB6\xA8";
const char HAN_TEXT[] = "ab\xC7\xE0\xBA\xCC\ncd";  // ab青禾, a line end, cd

// One operation and what must hold after it. The steps share one screen, so each starts from what
// the earlier ones left.
struct Step {
    const char* what;
    std::function<void()> op;
    // False while text drawn straight onto the screen is showing, since the map does not hold it;
    // true again once a pop-up or box is closed.
    bool only_map;  // everything on the screen comes from the map
    std::function<void()> check = [] {};
};

class Shadow : public textscreen_test::TextScreen {};

TEST_F(Shadow, AgreesWithTheDotsAndTheMapAfterEveryOperation) {
    // Declared outside the steps because the lambdas hold them by reference: one step's op fills a
    // vector and a check run later reads it.
    std::vector<std::string> before_popup, before_box, before_copy;
    const std::vector<Step> steps = {
        {"the sample screen", [] { textscreen_test::fill_map_sample(); }, true},
        {"scroll up", [] { scroll_up(2, 2, 61, 10); }, true},
        {"scroll down", [] { scroll_down(2, 3, 61, 12); }, true},
        {"clear a block", [] { clear_text_rect(10, 3, 30, 6); }, true},
        {"inverse attribute", [] { set_text_attr(2, 2, 40, 8, ATTR_INVERSE); }, true},
        {"new colour", [] { set_text_colour(2, 9, 61, 12, 14); }, true},
        {"cursor shown", [] { move_cursor(5, 7), show_cursor(); }, true},
        {"cursor onto a double-byte character", [] { move_cursor(4, 8); }, true},
        {"text written under the cursor",
         [] { put_text_rect(2, 7, 20, 8, HAN_TEXT, int16_t(sizeof HAN_TEXT - 1), 0, 11); }, true},
        {"cursor hidden", [] { hide_cursor(); }, true},
        {"highlight bar", [] { highlight_bar(2, 5, 20, 5); }, true,
         [] {
             // Blank cells in the bar are left out, as highlighted() leaves them out too.
             std::string want;
             for (int c = 2; c <= 20; ++c)
                 if (pc::shadow_row(5)[size_t(c)].kind != pc::ShadowCell::EMPTY) want += std::to_string(c) + " ";
             // Without a glyph under the bar, the comparison below would pass on two empty
             // strings.
             EXPECT_NE(want, "");
             EXPECT_EQ(highlighted(5), want);
         }},
        {"highlight bar undone", [] { highlight_bar(2, 5, 20, 5); }, true, [] { EXPECT_EQ(highlighted(5), ""); }},
        {"pop-up opened",
         [&] {
             before_popup = all_rows();
             open_popup(20, 4, 50, 10, TITLE, 1);
         },
         false, [] { EXPECT_NE(shadow_bytes(4, 20, 50).find(TITLE), std::string::npos); }},
        {"text in the pop-up", [] { put_string(22, 6, "\xD6\xD0\xCE\xC4 ok", 0, 1); }, false},
        {"pop-up closed", [] { close_popup(20, 4, 50, 10, 1); }, true, [&] { EXPECT_EQ(all_rows(), before_popup); }},
        {"message box shown",
         [&] {
             before_box = all_rows();
             open_message_area();
             show_message_box(ERR_BAD_DIRECTORY);
         },
         false,
         [] {
             const std::string row = shadow_bytes(uint16_t(g_screen_rows - 7));
             EXPECT_NE(row.find(message_text(ERR_BAD_DIRECTORY)), std::string::npos) << row;
         }},
        {"message box closed", [] { close_message_area(); }, true, [&] { EXPECT_EQ(all_rows(), before_box); }},
        {"a block copied out of sight and back",
         [&] {
             before_copy = all_rows();
             // 400 by 100 dots from y = 40 are 50 columns wide and end at y = 139. Glyph tops lie
             // at 18 * r + 4, so row 7's glyphs (130 to 145) are cut after 10 of their 16 lines,
             // and the shadow must survive a partial copy.
             copy_rect(0, 40, 0, SAVE_AREA_ROW, 400, 100, ROP_REPLACE);
             // Wipes the same block, corners included, so its text can come back only through the
             // saved copy.
             fill_rect(0, 40, 399, 139, 1, 0);
             copy_rect(0, SAVE_AREA_ROW, 0, 40, 400, 100, ROP_REPLACE);
         },
         true, [&] { EXPECT_EQ(all_rows(), before_copy); }},
        {"a frame drawn across text", [] { draw_popup_frame(10, 2, 40, 5, 0); }, false},
        {"a ruled line through text", [] { hline(16, 300, int16_t(cell_pixel(0, 9).y + 8), 4, 12); }, false},
        {"embossed text and a label",
         [] {
             draw_embossed_text(3, 14, "\xC7\xE0\xBA\xCC OK");
             draw_label(30, 14, 50, 14, TITLE, 1, LABEL_SUNKEN, ALIGN_LEFT);
         },
         false,
         [] {
             // Eight columns: two pairs take four, the space and OK three, and the last is the
             // blank after the text.
             EXPECT_EQ(shadow_bytes(14, 3, 10), "\xC7\xE0\xBA\xCC OK ");
             EXPECT_NE(shadow_bytes(14, 30, 50).find(TITLE), std::string::npos);
         }},
    };
    for (const Step& s : steps) {
        s.op();
        EXPECT_EQ(shadow_disagreements(), "") << "after " << s.what;
        if (s.only_map) {
            // g_screen_rows is itself the last row's index, hence the <=.
            for (uint16_t r = 0; r <= g_screen_rows; ++r) EXPECT_EQ(shadow_bytes(r), map_text(r)) << s.what << ", row " << r;
        }
        s.check();
    }
    // Setting the mode must empty the shadow along with the screen, whatever the last steps left
    // there.
    set_video_mode(textscreen_test::VGA_MODE);
    for (uint16_t r = 0; r < pc::shadow_rows(); ++r) EXPECT_EQ(shadow_bytes(r), std::string(80, ' ')) << "after a mode set";
}

}  // namespace
