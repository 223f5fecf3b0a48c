// Del and Backspace redraw the rows below the cursor's next one only when the
// keyboard goes idle; a key that comes in between must not make that forgotten.
#include <gtest/gtest.h>

#include "editor_fixture.h"

using namespace edtest;

namespace {

TEST(EditorDeferredRedraw, RowsBelowAreRedrawnWhenAnotherKeyFollowsAtOnce) {
    // Backspace (08h), and right after it in one burst a key that does nothing or a letter.
    for (const char* burst : {"\x08\x12", "\x08" "a"}) {
        SCOPED_TRACE(burst);
        boot_editor_screen();
        editor_setup(10, 5, 14, 8, 200, 15);
        Outcome o = run_editor("abcdefghijklmnop", {key(Key::Right), typed(burst), key(Key::Tab)},
                               [](size_t step) { expect_display_matches_text("before step " + std::to_string(step)); });
        EXPECT_EQ(o.ret, 1);
        save_png_on_failure();
    }
}

}  // namespace
