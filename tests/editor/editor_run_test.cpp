// Editing runs as a caller sees them: results, the changed flag, the string
// handed back, hooks, and running out of memory.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_fixture.h"

using namespace edtest;

namespace {

class EditorRun : public ::testing::Test {
protected:
    // A single row of 25 columns (36 to 60) for a text of at most 24 bytes, in colour 15.
    void SetUp() override {
        boot_editor_screen();
        editor_setup(36, 5, 60, 5, 24, 15);
    }
    void TearDown() override { save_png_on_failure(); }
};

// Each entry gives the script, the result, the changed flag and the text handed back, starting
// from "abc". The flag does not always follow the text: Backspace at the start sets it although
// "abc" stays, and Esc clears it when it reverts the edit.
TEST_F(EditorRun, EndingKeysGiveTheirResults) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        int16_t result;
        uint8_t changed;
        std::string text;
    } cases[] = {
        {"Esc at once", {key(Key::Esc)}, 23, 0, "abc"},
        {"Tab after typing", {typed("x"), key(Key::Tab)}, 22, 1, "xabc"},
        {"Enter in mode 0 inserts nothing", {key(Key::Enter)}, 24, 0, "abc"},
        {"Esc reverts, a second Esc ends", {typed("xy"), key(Key::Esc), key(Key::Esc)}, 23, 0, "abc"},
        {"Esc, Shift+Esc brings the edit back", {typed("xy"), key(Key::Esc), key(Key::Esc, {Key::LeftShift}), key(Key::Tab)}, 22, 1, "xyabc"},
        {"Shift+Esc with nothing set aside", {key(Key::Esc, {Key::LeftShift}), key(Key::Esc)}, 23, 0, "abc"},
        {"Shift+Left with slot 19 null", {key(Key::Left, {Key::LeftShift})}, 19, 0, "abc"},
        {"Shift+Right with slot 20 null", {key(Key::Right, {Key::RightShift})}, 20, 0, "abc"},
        // With Shift held the arrows come raised; Up and Down are then not bound.
        {"Shift+Up is not bound", {key(Key::Up, {Key::LeftShift}), key(Key::Tab)}, 22, 0, "abc"},
        {"F1 with the default hook goes on", {key(Key::F1), key(Key::Tab)}, 22, 0, "abc"},
        {"Backspace at the start changes nothing but the flag", {key(Key::Backspace), key(Key::Tab)}, 22, 1, "abc"},
        {"Up and Down alone do nothing", {key(Key::Up), key(Key::Down), key(Key::Tab)}, 22, 0, "abc"},
        {"Home deletes the rest of the line", {key(Key::Right), key(Key::Home), key(Key::Tab)}, 22, 1, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Booted again for each case, so that no case sees what an earlier one left, such as text
        // set aside by Esc.
        boot_editor_screen();
        editor_setup(36, 5, 60, 5, 24, 15);
        // Counted after the setup, so that only what the run itself allocates can make a
        // difference at the end.
        unsigned blocks = pc::far_heap_blocks();
        Outcome o = run_editor("abc", c.script);
        EXPECT_EQ(o.ret, 1);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.changed, c.changed);
        // The caller's own pointer comes back exactly when the flag is 0; otherwise the text is in
        // a new block, even if it reads the same.
        EXPECT_EQ(o.own_pointer, c.changed == 0);
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(pc::far_heap_blocks(), blocks) << "blocks left behind";
    }
}

// F1 looks in slot 0 and Shift+F4 in slot 12. An empty slot ends the run, and its number becomes
// the result.
TEST_F(EditorRun, NullHookSlotsEndTheRunWithTheSlotNumber) {
    g_edit_hooks[0] = nullptr;
    g_edit_hooks[12] = nullptr;
    EXPECT_EQ(run_editor("", {key(Key::F1)}).result, 0);
    EXPECT_EQ(run_editor("", {key(Key::F4, {Key::LeftShift})}).result, 12);
    EXPECT_EQ(run_editor("", {key(Key::F9), key(Key::Tab)}).result, EDIT_END_TAB) << "F9 keeps its default hook";
}

int16_t hook_calls = 0;
// The hook allocates the text and the editor takes it over and frees it. Length 4 is the
// double-byte character and "hi"; the terminator is not counted.
int16_t hook_gives_text(char** text, int16_t* len) {
    ++hook_calls;
    *text = static_cast<char*>(pc::farmalloc(8));
    std::strcpy(*text, "\xC4\xE3hi");
    *len = 4;
    return 77;
}

TEST_F(EditorRun, HookTextIsInsertedAtTheCursorAndFreed) {
    // Slot 3 belongs to F4.
    g_edit_hooks[3] = hook_gives_text;
    // The counter outlives a test, so a repeated run would otherwise start at 1.
    hook_calls = 0;
    unsigned blocks = pc::far_heap_blocks();
    Outcome o = run_editor("ab", {key(Key::Right), key(Key::F4), key(Key::Tab)});
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(o.text, "a\xC4\xE3hib");
    EXPECT_EQ(o.changed, 1);
    // Equal only if the hook's block has been freed along with everything the run built.
    EXPECT_EQ(pc::far_heap_blocks(), blocks);
}

// Two Rights put the cursor at offset 2 and Shift+Left takes it back to 1, so the X lands between
// a and b. With the slot null the run would have ended there with result 19.
TEST_F(EditorRun, ShiftArrowsMoveWhenTheirSlotIsSet) {
    g_edit_hooks[HOOK_SHIFT_LEFT] = default_key_hook;
    Outcome o = run_editor("abc", {key(Key::Right), key(Key::Right), key(Key::Left, {Key::LeftShift}), typed("X"),
                                   key(Key::Tab)});
    EXPECT_EQ(o.text, "aXbc");
}

TEST_F(EditorRun, LongerTextIsCutToTheMaximum) {
    // Has to come after SetUp, which sets 24. The six bytes of the text then lose their last one,
    // the trail byte.
    g_edit_max_len = 5;
    Outcome o = run_editor("abcd\xB0\xA1", {key(Key::Tab)}, [](size_t step) {
        // The cut falls inside the double-byte character: its lone lead byte shows blank.
        if (step == 0) {
            EXPECT_EQ(window_rows()[0].substr(0, 6), "abcd  ");
        }
    });
    EXPECT_EQ(o.result, 22);
    EXPECT_EQ(o.len, 5);
    EXPECT_EQ(o.changed, 0);
    EXPECT_TRUE(o.own_pointer);
    // The lone lead byte is stepped over and deleted as one byte.
    Outcome e = run_editor("abcd\xB0\xA1", {keys(Key::Right, 5), key(Key::Backspace), typed("Z"), key(Key::Tab)});
    EXPECT_EQ(e.text, "abcdZ");
}

TEST_F(EditorRun, NewStringIsTheTextPlus21Bytes) {
    // Taken before the run and compared while the new string is still held, so the difference is
    // the cost of that one block.
    unsigned long before = pc::farcoreleft();
    KeyFeeder f;
    // Feeds the keys itself, without run_editor, because the test needs the returned block in its
    // hands.
    f.script = {typed("hello"), key(Key::Tab)};
    f.install();
    char own[] = "";
    char* text = own;
    int16_t len = 0, result = 0;
    uint8_t changed = 0;
    ASSERT_EQ(editor_run(&text, &len, &changed, &result), 1);
    pc::set_idle_hook(nullptr);
    ASSERT_NE(text, own);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(len, 5);
    // 5 + 21 bytes cost two paragraphs and the header.
    EXPECT_EQ(before - pc::farcoreleft(), 48u);
    pc::farfree(text);
}

TEST_F(EditorRun, StatusShowsModeLineAndLength) {
    Outcome o = run_editor("ab", {typed("c"), key(Key::Tab)}, [](size_t step) {
        if (step != 1) return;
        EXPECT_EQ(g_edit_line_no, 1);
        EXPECT_EQ(g_edit_len, 3);
        // Drawing the expected labels again changes no pixel.
        std::vector<uint8_t> before;
        // Covers text columns 51 to 78 at eight pixels each, and must be read before the labels
        // are drawn over it.
        for (int y = 0; y < 18; ++y)
            for (int x = 51 * 8; x < 79 * 8; ++x) before.push_back(pc::pixel_at(x, y));
        draw_label(57, 0, 61, 0, "1", 9, 2, 1);
        // Length 3 and maximum 24. The literal is split because the hex escape would otherwise
        // take in the digits 2 and 4.
        draw_label(66, 0, 75, 0, "3\xA3\xAF" "24", 9, 2, 1);
        draw_label(51, 0, 55, 0, "\xB2\xE5\xC8\xEB", 0, 1, 1);
        // k steps through the saved pixels in the order they were stored, so both loops must run
        // over the same area row by row.
        size_t k = 0, differ = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 51 * 8; x < 79 * 8; ++x) differ += pc::pixel_at(x, y) != before[k++];
        EXPECT_EQ(differ, 0u);
    });
    EXPECT_EQ(o.result, 22);
    // The status area is cleared at the end of the run.
    for (uint16_t c = STATUS_FIRST_COL; c <= STATUS_LAST_COL; ++c) EXPECT_EQ(map_cell(c, 0).ch, 0) << c;
}

// Allocates blocks until exactly `bytes` of the far heap are left.
std::vector<void*> leave_free(uint32_t bytes) {
    // The caller frees the blocks. At least `bytes` must be free at the call, or the unsigned
    // subtraction below wraps. A 100-byte block costs 112 + 16 = 128, so from a larger heap the
    // loop stops with 128 to 255 bytes too many, and one last block takes those.
    std::vector<void*> held;
    while (pc::farcoreleft() >= bytes + 256) held.push_back(pc::farmalloc(100));
    uint32_t extra = pc::farcoreleft() - bytes;
    // The 16 bytes taken off are for the block's header: an extra of 128 asks for 112.
    if (extra >= 32) held.push_back(pc::farmalloc(extra - 16));
    return held;
}

TEST_F(EditorRun, ExhaustedHeapFailsAndLeavesTheCallersString) {
    // A maximum of 200 leaves room for 70 + 20 characters, so that memory and not the length limit
    // stops the typing. In 25 columns the 70 characters make rows of 25, 25 and 20.
    editor_setup(36, 5, 60, 5, 200, 15);
    const std::string start(70, 'a');
    // Enough for the text, its three line records and the status texts, but not
    // for the chunk that typing into the full chunk needs.
    std::vector<void*> held = leave_free(128 + 3 * 64 + 64);
    // Counted with the held blocks in place, so these must not be freed before the comparison.
    unsigned blocks = pc::far_heap_blocks();
    Outcome o = run_editor(start, {typed(std::string(20, 'x')), key(Key::Tab)});
    EXPECT_EQ(o.ret, -1);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.changed, 0);
    EXPECT_TRUE(o.own_pointer);
    EXPECT_EQ(o.len, 70);
    EXPECT_EQ(o.text, start);
    EXPECT_EQ(pc::far_heap_blocks(), blocks) << "a failed run releases what it built";
    for (void* p : held) pc::farfree(p);
}

}  // namespace
