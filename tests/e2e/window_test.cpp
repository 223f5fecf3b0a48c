// envset in a real window under Xvfb, driven by real key presses (xdotool).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

using test_support::have_tool;

struct EnvsetWindow : ::testing::Test {
    fs::path drive;
    std::unique_ptr<test_support::Xvfb> xvfb;
    pid_t envset = -1;

    void SetUp() override {
        if (!have_tool("Xvfb") || !have_tool("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        drive = e2e::fresh_folder(std::string("window-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        xvfb = std::make_unique<test_support::Xvfb>();
        ASSERT_NE(xvfb->display(), "");
    }
    void TearDown() override {
        if (envset > 0) test_support::wait_for(envset, 0);
    }
    // A command with this display, as a shell runs it; its exit code.
    int on_display(const std::string& command) {
        return std::system(("DISPLAY=" + xvfb->display() + " " + command).c_str());
    }
    // envset in its window on a fresh drive, focused and ready for keys.
    void start(std::vector<std::string> extra = {}) {
        std::vector<std::string> env = {"DISPLAY=" + xvfb->display(), "ZEBPC_DISPLAY=window",
                                        "ZEBPC_DRIVES=C=" + drive.string(), "ZEBPC_DATE=2026-12-20",
                                        "SDL_AUDIODRIVER=dummy",
                                        // The display libraries SDL loads keep memory to the end; the
                                        // headless runs look for leaks of this program's own.
                                        "ASAN_OPTIONS=detect_leaks=0"};
        env.insert(env.end(), extra.begin(), extra.end());
        envset = test_support::spawn({ZEB_ENVSET_BIN}, env);
        int found = on_display("timeout 20 xdotool search --sync --onlyvisible --name envset windowfocus --sync"
                               " > /dev/null 2>&1");
        ASSERT_EQ(found, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // envset's exit code once it ends (-2: killed after 20 s).
    int finish() {
        int code = test_support::wait_for(envset, 20);
        envset = -1;
        return code;
    }
};

TEST_F(EnvsetWindow, RealKeyPressesReachTheDialog) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Space steps the library drive from C to D; Tab leaves and saves.
    ASSERT_EQ(on_display("xdotool key --delay 150 space Tab"), 0);
    EXPECT_EQ(finish(), 0);
    std::string def = e2e::read_file(drive / "ZEB.DEF");
    ASSERT_EQ(def.size(), 92u);
    EXPECT_EQ(def[0], 'D');
    EXPECT_EQ(def[1], 'C');
}

// Printable keys arrive as the user's layout makes them, not by their place on a US
// keyboard: on a German layout Z and Y trade places and - / _ # ( sit elsewhere.
TEST_F(EnvsetWindow, TypedCharactersFollowTheKeyboardLayout) {
    if (!have_tool("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
    ASSERT_EQ(on_display("setxkbmap de"), 0);
    ASSERT_NO_FATAL_FAILURE(start());
    // The directory item, its editor, the old name cleared; the text; out and save.
    ASSERT_EQ(on_display("xdotool key --delay 150 Down Return Home"), 0);
    ASSERT_EQ(on_display("xdotool type --delay 150 'Zy-/_#('"), 0);
    ASSERT_EQ(on_display("xdotool key --delay 150 Return Tab"), 0);
    EXPECT_EQ(finish(), 0);
    std::string def = e2e::read_file(drive / "ZEB.DEF");
    ASSERT_EQ(def.size(), 92u);
    EXPECT_EQ(std::string(def.c_str() + 2), "Zy-/_#(");
}

// A display that is set but that no X server answers at: SDL's fallback would draw
// into memory and wait for keys for ever. (The display libraries SDL tried keep memory
// to the end, as in the window tests.)
TEST(EnvsetNoWindow, ADisplayNobodyAnswersStopsTheStartWithOneLine) {
    fs::path drive = e2e::fresh_folder("window-dead-display");
    std::string display = test_support::dead_display();
    for (const char* chosen : {"", "window"}) {
        std::map<std::string, std::string> env = {{"DISPLAY", display}, {"ZEBPC_DRIVES", "C=" + drive.string()},
                                                  {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
        if (*chosen) env["ZEBPC_DISPLAY"] = chosen;
        e2e::RunResult r = e2e::run(ZEB_ENVSET_BIN, env, drive);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_EQ(r.err.rfind("envset: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(display), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(fs::is_empty(drive)) << "something was written";
    }
}

// Where a display exists, a key script still runs (headless), and asking for the
// window with a script is refused with one line before anything is written.
TEST(EnvsetNoWindow, AKeyScriptRunsWhereADisplayExistsAndRefusesTheWindow) {
    fs::path drive = e2e::fresh_folder("window-key-script");
    std::map<std::string, std::string> env = {{"DISPLAY", test_support::dead_display()},
                                              {"ZEBPC_DRIVES", "C=" + drive.string()},
                                              {"ZEBPC_KEYS", "Space Tab"},
                                              {"SDL_AUDIODRIVER", "dummy"}};
    env["ZEBPC_DISPLAY"] = "window";
    e2e::RunResult refused = e2e::run(ZEB_ENVSET_BIN, env, drive);
    EXPECT_EQ(refused.exit_code, 2) << refused.err;
    EXPECT_EQ(refused.err.rfind("envset: ZEBPC_KEYS", 0), 0u) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_TRUE(fs::is_empty(drive)) << "something was written";

    env.erase("ZEBPC_DISPLAY");
    e2e::RunResult ran = e2e::run(ZEB_ENVSET_BIN, env, drive);
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    std::string def = e2e::read_file(drive / "ZEB.DEF");
    ASSERT_EQ(def.size(), 92u);
    EXPECT_EQ(def[0], 'D');
}

// Dragging over text cells and Ctrl+C puts their text on the clipboard as UTF-8,
// and the inverted selection leaves no dot on the emulated screen. No ZEB.ENV:
// EGA, 350 rows shown in the 1280 x 960 window, text row r from pixel 18r + 3.
TEST_F(EnvsetWindow, DraggedTextIsCopiedWithCtrlC) {
    if (!have_tool("xclip")) GTEST_SKIP() << "xclip is not installed";
    const fs::path picture = drive / "after.png";
    ASSERT_NO_FATAL_FAILURE(start({"ZEBPC_SNAPSHOT=" + picture.string()}));
    // Row 5, columns 19 .. 37: the library drive item, 卡片库驱动器号 and its letter.
    auto x = [](int col) { return std::to_string(col * 16 + 8); };
    const std::string y = std::to_string((18 * 5 + 12) * 960 / 350);
    ASSERT_EQ(on_display("xdotool search --onlyvisible --name envset mousemove --window %1 " + x(19) + " " + y +
                         " mousedown 1 sleep 0.2 mousemove --window %1 " + x(28) + " " + y + " sleep 0.2 mousemove --window %1 " +
                         x(37) + " " + y + " sleep 0.2 mouseup 1 sleep 0.3 key ctrl+c"),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const fs::path copied = drive / "copied.txt";
    EXPECT_EQ(on_display("timeout 10 xclip -o -selection clipboard > " + copied.string()), 0);
    EXPECT_EQ(e2e::read_file(copied), "卡片库驱动器号   Ｃ");
    // Nothing selected: the whole screen.
    ASSERT_EQ(on_display("xdotool search --onlyvisible --name envset mousemove --window %1 8 8 click 1 sleep 0.3 key ctrl+c"),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(on_display("timeout 10 xclip -o -selection clipboard > " + copied.string()), 0);
    EXPECT_NE(e2e::read_file(copied).find("\n                   卡片库的目录名   ZEBDATA\n"), std::string::npos)
        << e2e::read_file(copied);
    // Ctrl+C reached no program: Esc still leaves, ZEB.DEF unchanged but its date.
    ASSERT_EQ(on_display("xdotool key --delay 150 Escape"), 0);
    EXPECT_EQ(finish(), 0);

    // The screen left is the one a run without the window leaves, dot for dot.
    const fs::path headless = drive / "headless.png";
    e2e::RunResult r = e2e::run(ZEB_ENVSET_BIN,
                                {{"ZEBPC_DRIVES", "C=" + drive.string()}, {"ZEBPC_DISPLAY", "headless"},
                                 {"ZEBPC_DATE", "2026-12-20"}, {"ZEBPC_KEYS", "Esc"}, {"ZEBPC_SNAPSHOT", headless.string()}},
                                drive);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    e2e::Picture a, b;
    ASSERT_TRUE(e2e::read_png(picture, a));
    ASSERT_TRUE(e2e::read_png(headless, b));
    EXPECT_EQ(a.rgb, b.rgb);
}

}  // namespace
