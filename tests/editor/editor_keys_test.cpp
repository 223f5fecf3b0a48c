// Keys and the row boundaries of the wrapped text, each case checked against a
// fresh layout at every idle moment and for its own particular outcome.
#include <gtest/gtest.h>

#include "editor_fixture.h"

using namespace edtest;

namespace {

// One entry of the table below: a window, the text it opens with and the steps fed to the editor.
// The loop after the table boots a new screen per case, appends Tab, compares the display with the
// text before each step, and at the end checks the text handed back.
struct KeyCase {
    const char* name;
    // Both ends belong to the window: left 10 and right 19 make ten columns, top 3 and bottom 6
    // make four rows.
    int16_t left, top, right, bottom;
    std::string start;
    std::vector<Step> script;  // Tab is added at the end
    std::string want;
    // May be null, for cases where the text handed back says enough.
    std::function<void()> at_end;  // on the idle screen before Tab
};

class EditorKeys : public ::testing::Test {
protected:
    void TearDown() override { save_png_on_failure(); }
};

// Fills nine columns of a ten-column row, so exactly one stays free for the boundary cases.
const std::string NINE = "123456789";
// One character of two bytes and two columns: after NINE it does not fit into the last column and
// opens the next row.
const std::string HAN = "\xB0\xA1";

TEST_F(EditorKeys, RowBoundaryCases) {
    const KeyCase cases[] = {
        {"typed ASCII moves up into a free last column", 10, 3, 19, 6, NINE + HAN,
         {keys(Key::Right, 9), typed("x")}, NINE + "x" + HAN,
         [] {
             // Only the x goes up, into column 19. The cursor stays in front of the double-byte
             // character, which still opens row 4.
             EXPECT_EQ(window_rows()[0], NINE + "x");
             EXPECT_EQ(g_edit_row, 4);
             EXPECT_EQ(g_edit_col, 10);
         }},
        {"deleting a row's first character pulls the next one up", 10, 3, 19, 6, NINE + HAN + "ab",
         {keys(Key::Right, 9), key(Key::Delete)}, NINE + "ab",
         [] {
             // With the double-byte character gone, the a fits into column 19, and the cursor,
             // which stands on it, moves up from row 4.
             EXPECT_EQ(window_rows()[0], NINE + "a");
             EXPECT_EQ(g_edit_row, 3);
             EXPECT_EQ(g_edit_col, 19);
         }},
        {"a double-byte character alone on the last row, deleted", 10, 3, 19, 6, NINE + HAN,
         {keys(Key::Right, 9), key(Key::Delete)}, NINE,
         [] {
             // Nothing is left for the second row, so its line record has to go too, and the
             // cursor stands behind the 9, at column 10 + 9 = 19.
             EXPECT_EQ(g_edit_row, 3);
             EXPECT_EQ(g_edit_col, 19);
             EXPECT_EQ(g_edit_lines->next, nullptr);
         }},
        {"delete in the last column before a double-byte character", 10, 3, 19, 6, NINE + "z" + HAN,
         {keys(Key::Right, 9), key(Key::Delete)}, NINE + HAN,
         [] {
             // Taking out the z frees one column, too few for a two-column character: row 3 ends
             // in a blank and the cursor goes to row 4 with the character.
             EXPECT_EQ(window_rows()[0], NINE + " ");
             EXPECT_EQ(g_edit_row, 4);
             EXPECT_EQ(g_edit_col, 10);
         }},
        {"a full line and its line break take two rows", 10, 3, 19, 6, "0123456789\nab", {}, "0123456789\nab",
         [] {
             // The ten digits use up their row, so the break, drawn as character 25, opens a row
             // of its own and ab starts on the third.
             EXPECT_EQ(window_rows()[1], std::string(1, char(25)) + "         ");
             EXPECT_EQ(window_rows()[2], "ab        ");
         }},
        {"a text that ends with a line break has an empty last line", 10, 3, 19, 6, "ab\n",
         {keys(Key::Right, 3)}, "ab\n",
         [] {
             EXPECT_EQ(g_edit_line_no, 2);
             EXPECT_EQ(g_edit_col, 10);
         }},
        {"Left from the top row scrolls down", 10, 3, 19, 4, std::string(35, 'a') + "b",
         {keys(Key::Right, 35), keys(Key::Left, 12)}, std::string(35, 'a') + "b",
         [] { EXPECT_EQ(g_edit_line_no - (g_edit_row - g_edit_top), 3); }},
        {"Right off the bottom row scrolls up", 10, 3, 19, 4, std::string(25, 'a'), {keys(Key::Right, 21)},
         std::string(25, 'a'),
         [] {
             // Offset 21 lies on the third display line, which holds offsets 20 to 24. The window
             // has two rows, so that line has to be on the bottom one.
             EXPECT_EQ(g_edit_line_no, 3);
             EXPECT_EQ(g_edit_row, 4);
             EXPECT_EQ(window_rows()[1], "aaaaa     ");
         }},
        {"Right at the end and Left at the start stay", 10, 3, 19, 6, "ab",
         {key(Key::Left), keys(Key::Right, 4)}, "ab", [] { EXPECT_EQ(g_edit_col, 12); }},
        {"Enter in mode 2 breaks the line", 10, 3, 19, 6, "abcd", {key(Key::Right), key(Key::Right), key(Key::Enter, {Key::LeftShift})},
         "ab\ncd", [] { EXPECT_EQ(g_edit_line_no, 2); }},
        {"Enter at a row start goes into the free last column above", 10, 3, 19, 6, NINE + HAN,
         {keys(Key::Right, 9), key(Key::Enter, {Key::LeftShift})}, NINE + "\n" + HAN,
         [] {
             // The break needs a single column, so it fits where the double-byte character did
             // not.
             EXPECT_EQ(window_rows()[0], NINE + char(25));
             EXPECT_EQ(g_edit_line_no, 2);
         }},
        {"Home on a line break deletes just it", 10, 3, 19, 6, "ab\ncd", {keys(Key::Right, 2), key(Key::Home)}, "abcd",
         nullptr},
        {"Home deletes to the line break, included", 10, 3, 19, 6, "ab\ncd", {key(Key::Right), key(Key::Home)}, "acd",
         nullptr},
        {"Shift+Home on the last single-byte character keeps it", 10, 3, 19, 6, "abc",
         {keys(Key::Right, 2), key(Key::Home, {Key::LeftShift})}, "abc", nullptr},
        {"Shift+Home deletes to the end", 10, 3, 19, 6, "ab\ncd" + HAN, {key(Key::Right), key(Key::Home, {Key::LeftShift})},
         "a", nullptr},
        {"Backspace joins a line to the one before", 10, 3, 19, 6, "ab\ncd",
         {keys(Key::Right, 3), key(Key::Backspace)}, "abcd", [] { EXPECT_EQ(g_edit_col, 12); }},
        {"Ctrl+L at the end leaves an empty clipboard; Ctrl+J inserts nothing", 10, 3, 19, 6, "ab",
         {keys(Key::Right, 2), key(Key::L, {Key::LeftCtrl}), key(Key::J, {Key::LeftCtrl})}, "ab",
         [] { ASSERT_NE(g_edit_clip, nullptr); EXPECT_STREQ(g_edit_clip, ""); }},
        {"Ctrl+L copies to the line break; Ctrl+J pastes", 10, 3, 19, 6, "ab\ncd",
         {key(Key::Right), key(Key::L, {Key::LeftCtrl}), keys(Key::Right, 3), key(Key::J, {Key::LeftCtrl})},
         "ab\ncb\nd", [] { EXPECT_STREQ(g_edit_clip, "b\n"); }},
        {"Ctrl+A and Ctrl+F go to the ends of the display line", 10, 3, 19, 6, std::string(15, 'a'),
         {keys(Key::Right, 12), key(Key::A, {Key::LeftCtrl}), typed("x"), key(Key::F, {Key::LeftCtrl}), typed("y")},
         "aaaaaaaaaaxaaaaay", nullptr},
        {"fullwidth space arrives as two spaces", 10, 3, 19, 6, "", {typed("\xA1\xA1")}, "  ", nullptr},
        {"overwrite mode replaces", 10, 3, 19, 6, "abcd", {key(Key::Insert), typed("XY")}, "XYcd",
         [] { g_edit_insert = 1; }},
        {"a one-column window drops typed double-byte characters", 30, 3, 30, 8, "a", {typed("b" + HAN + "c")},
         "bca", nullptr},
        {"a one-column window lays a pasted double-byte character out on a row of its own", 30, 3, 30, 8, HAN + "ab",
         {}, HAN + "ab",
         [] {
             // The two-column character cannot be drawn in one column, so its row shows blank and
             // the a comes on the next.
             std::vector<std::string> rows = window_rows();
             EXPECT_EQ(rows[0], " ");
             EXPECT_EQ(rows[1], "a");
         }},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        boot_editor_screen();
        editor_setup(c.left, c.top, c.right, c.bottom, 200, 15);
        g_edit_enter_mode = 2;  // Enter breaks lines; Tab ends every case
        std::vector<Step> script = c.script;
        // Index of the Tab added next. The check runs before a step is fed, so at this index the
        // case's own steps are done and the run has not ended.
        size_t last = script.size();
        script.push_back(key(Key::Tab));
        Outcome o = run_editor(c.start, script, [&](size_t step) {
            expect_display_matches_text("before step " + std::to_string(step));
            if (step == last && c.at_end) c.at_end();
        });
        // 22 is the result of Tab; any other value means the run ended on another key or failed.
        EXPECT_EQ(o.result, 22);
        EXPECT_EQ(o.text, c.want);
        // Leave at once, so that TearDown saves the screen of the failing case and not one booted
        // for a later case.
        if (::testing::Test::HasFailure()) return;
    }
}

// Twelve letters fill the ten columns of row 3 and put k and l on row 4, where the cursor ends.
TEST_F(EditorKeys, EchoedCharactersShowInTheDimColourUntilRedrawn) {
    boot_editor_screen();
    editor_setup(10, 3, 19, 6, 200, 15);
    Outcome o = run_editor("", {typed("abcdefghijkl"), key(Key::Tab)}, [](size_t step) {
        if (step != 1) return;
        EXPECT_EQ(map_cell(10, 3).char_colour, 7);   // echoed, on a row above the cursor's
        EXPECT_EQ(map_cell(10, 4).char_colour, 15);  // drawn again from the cursor's row down
    });
    EXPECT_EQ(o.text, "abcdefghijkl");
}

// The first press goes from colour 15 to 14, and fifteen more come round to 15 again, both in the
// text on the screen and in g_edit_colour after the run.
TEST_F(EditorKeys, SixteenCtrlOReturnToTheFirstColour) {
    boot_editor_screen();
    editor_setup(10, 3, 19, 6, 200, 15);
    run_editor("ab", {key(Key::O, {Key::LeftCtrl}), keys(Key::O, 15, {Key::LeftCtrl}), key(Key::Tab)},
               [](size_t step) {
                   if (step == 1) {
                       EXPECT_EQ(map_cell(10, 3).char_colour, 14);
                   } else if (step == 2) {
                       EXPECT_EQ(map_cell(10, 3).char_colour, 15);
                   }
               });
    EXPECT_EQ(g_edit_colour, 15);
}

TEST_F(EditorKeys, ControlCodesWithoutCtrlDoNothing) {
    boot_editor_screen();
    editor_setup(10, 3, 19, 6, 200, 15);
    // Starts from null, so that a clipboard found after the run can only have been made by it.
    g_edit_clip = nullptr;
    // The codes as Alt and the keypad would enter them: straight into the buffer.
    KeyFeeder f;
    Outcome o = run_editor("abc", {key(Key::Right), key(Key::Count), key(Key::Tab)}, [](size_t step) {
        if (step != 1) return;
        // The low byte is the character code of Ctrl+A, F, J, L and O; the high byte, where the
        // BIOS puts the scan code, is zero.
        for (uint16_t code : {0x0001, 0x0006, 0x000A, 0x000C, 0x000F}) pc::store_keystroke(code);
    });
    EXPECT_EQ(o.changed, 0);
    // Ctrl+L makes a clipboard even when it has nothing to copy, so null shows that code 0Ch was
    // not taken for it.
    EXPECT_EQ(g_edit_clip, nullptr);
    EXPECT_EQ(o.result, 22);
}

TEST_F(EditorKeys, RepeatedDeleteTakesThreeAtATimeAndDropsTypeAhead) {
    boot_editor_screen();
    editor_setup(10, 3, 19, 6, 200, 15);
    // Of the twelve queued Deletes four do their work, one character each, which leaves 30 - 4 =
    // 26 of the a's.
    Outcome o = run_editor(std::string(30, 'a') + "b", {keys(Key::Delete, 12), key(Key::Tab)},
                           [](size_t step) { if (step == 1) expect_display_matches_text("after the repeats"); });
    // The fourth Delete finds two repeats and drops what was typed ahead.
    EXPECT_EQ(o.text, std::string(26, 'a') + "b");
}

}  // namespace
