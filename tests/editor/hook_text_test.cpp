// Text from a key hook may end in a lead byte, which then pairs with the byte
// after the cursor: the cursor must end behind that character, with the window
// showing the text as its layout says.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_fixture.h"

using namespace edtest;

namespace {

const char* g_supplied = "";

int16_t supply(char** text, int16_t* len) {
    *len = int16_t(std::strlen(g_supplied));
    *text = static_cast<char*>(pc::farmalloc(uint32_t(*len + 1)));
    std::memcpy(*text, g_supplied, size_t(*len) + 1);
    return 0;
}

TEST(EditorHookText, ALeadByteLastJoinsTheNextByteAndTheCursorGoesBehindIt) {
    struct Case {
        const char* initial;
        const char* supplied;
        const char* after;  // two F1 presses
    } cases[] = {
        {"\xD1", "\xDE", "\xDE\xD1\xDE"},
        {"ab", "x\xB0", "x\xB0" "ax\xB0" "b"},
        {"\xB0\xA1", "\xC0", "\xC0\xB0\xC0\xA1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        boot_editor_screen();
        editor_setup(1, 17, 54, 17, 200, 15);
        g_supplied = c.supplied;
        g_edit_hooks[0] = supply;
        Outcome o = run_editor(c.initial, {key(Key::F1), key(Key::F1), key(Key::Tab)},
                               [](size_t step) { expect_display_matches_text("before step " + std::to_string(step)); });
        EXPECT_EQ(o.ret, 1);
        EXPECT_EQ(o.text, c.after);
        save_png_on_failure();
    }
}

TEST(EditorHookText, TextAfterALeadByteAtTheEndBecomesItsTrail) {
    // The window's last column holds the lead byte in the second case.
    for (int16_t right : {int16_t(30), int16_t(12)}) {
        SCOPED_TRACE(right);
        boot_editor_screen();
        editor_setup(10, 5, right, 7, 200, 15);
        g_supplied = "~\xEE";
        g_edit_hooks[0] = supply;
        Outcome o = run_editor("abc\xD1", {keys(Key::Right, 4), key(Key::F1), key(Key::F1), key(Key::Tab)},
                               [](size_t step) { expect_display_matches_text("before step " + std::to_string(step)); });
        EXPECT_EQ(o.ret, 1);
        EXPECT_EQ(o.text, "abc\xD1~\xEE~\xEE");
        save_png_on_failure();
    }
}

TEST(EditorHookText, TextCutShortByTheLimitKeepsTheCursorBehindWhatWentIn) {
    boot_editor_screen();
    editor_setup(10, 5, 30, 7, 3, 15);
    g_supplied = "x\xB0";  // only the x fits
    g_edit_hooks[0] = supply;
    // Backspace then takes back the x, the character before the cursor.
    Outcome o = run_editor("ab", {key(Key::F1), key(Key::Backspace), key(Key::Tab)},
                           [](size_t step) { expect_display_matches_text("before step " + std::to_string(step)); });
    EXPECT_EQ(o.text, "ab");
    save_png_on_failure();
}

}  // namespace
