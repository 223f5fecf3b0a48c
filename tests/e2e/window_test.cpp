// envset in a real window under Xvfb, driven by real key presses (xdotool).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "host/encoding.h"
#include "tests/e2e/envset_fixture.h"
#include "tests/support/input_method.h"
#include "tests/support/run_program.h"
#include "tests/support/shell.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

using test_support::have_tool;

struct EnvsetWindow : ::testing::Test {
    fs::path drive;
    std::unique_ptr<test_support::Xvfb> xvfb;
    pid_t envset = -1;
    bool dummy_audio = true;  // SDL's silent audio driver, not the machine's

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
    // envset in its window on a fresh drive, focused and ready for keys; its standard
    // error into `err` when named.
    void start(std::vector<std::string> extra = {}, const std::string& err = "") {
        std::vector<std::string> env = {"DISPLAY=" + xvfb->display(), "ZEBPC_DISPLAY=window",
                                        "ZEBPC_DRIVES=C=" + drive.string(), "ZEBPC_DATE=2026-12-20",
                                        // The display libraries SDL loads keep memory to the end; the
                                        // headless runs look for leaks of this program's own.
                                        "ASAN_OPTIONS=detect_leaks=0"};
        if (dummy_audio) env.push_back("SDL_AUDIODRIVER=dummy");
        env.insert(env.end(), extra.begin(), extra.end());
        envset = test_support::spawn({ZEB_ENVSET_BIN}, env, err);
        int found = on_display("timeout 20 xdotool search --sync --onlyvisible --name envset windowfocus --sync"
                               " > /dev/null 2>&1");
        ASSERT_EQ(found, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // The window's place and size as xdotool gives them (X=, Y=, WIDTH=, HEIGHT= lines).
    std::string window_geometry() {
        return test_support::output_of("DISPLAY=" + xvfb->display() +
                                       " xdotool search --onlyvisible --name envset getwindowgeometry --shell 2>&1");
    }
    static int geometry_value(const std::string& geometry, const std::string& key) {
        const std::string lines = "\n" + geometry;
        const size_t at = lines.find("\n" + key + "=");
        return at == std::string::npos ? -1 : std::atoi(lines.c_str() + at + key.size() + 2);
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

// Every way a window session ends other than the program's own: the close button,
// the signals a desktop or a shell sends, Ctrl+Alt+Del typed in it. Each switches the
// machine off: the window goes, nothing is written (a change made in the dialog is
// lost, as on the real machine), and the exit status says how it ended.
TEST_F(EnvsetWindow, EveryWayOfEndingTheSessionSwitchesTheMachineOff) {
    struct Case {
        const char* what;
        std::function<void()> end;
        std::string status;
        std::string message;  // what standard error says
    } cases[] = {
        {"close button", [&] { ASSERT_TRUE(test_support::ask_to_close(xvfb->display(), "envset")); }, "exit 0", ""},
        {"SIGTERM", [&] { kill(envset, SIGTERM); }, "exit 143", "envset: switched off by SIGTERM\n"},
        {"SIGINT", [&] { kill(envset, SIGINT); }, "exit 130", "envset: switched off by SIGINT\n"},
        {"SIGHUP", [&] { kill(envset, SIGHUP); }, "exit 129", "envset: switched off by SIGHUP\n"},
        {"Ctrl+Alt+Del", [&] { ASSERT_EQ(on_display("xdotool key ctrl+alt+Delete"), 0); }, "exit 0",
         "envset: the machine was restarted (Ctrl+Alt+Del)\n"},
    };
    const std::string before = e2e::record('C', 'C', "ZEBDATA", 2026, 12, 1);
    const fs::path err = drive.parent_path() / (drive.filename().string() + ".err");
    for (const Case& c : cases) {
        e2e::write_file(drive / "ZEB.DEF", before);
        ASSERT_NO_FATAL_FAILURE(start({}, err.string())) << c.what;
        // A change in the dialog that is never saved.
        ASSERT_EQ(on_display("xdotool key --delay 150 space"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_NO_FATAL_FAILURE(c.end()) << c.what;
        EXPECT_EQ(test_support::wait_status(envset, 20), c.status) << c.what;
        envset = -1;
        EXPECT_EQ(e2e::read_file(drive / "ZEB.DEF"), before) << c.what;
        std::vector<std::string> files;
        for (const auto& f : fs::directory_iterator(drive)) files.push_back(f.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{"ZEB.DEF"}) << c.what;
        EXPECT_EQ(e2e::read_file(err), c.message) << c.what;
        EXPECT_EQ(on_display("xdotool search --onlyvisible --name envset > /dev/null 2>&1"), 256)
            << c.what << ": the window is still there";
    }
    fs::remove(err);
}

// A beep where the machine has no sound device is silent, and quiet: no sound
// library's complaint reaches standard error.
TEST_F(EnvsetWindow, ABeepWithoutASoundDeviceSaysNothing) {
    if (fs::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound device";
    dummy_audio = false;
    const fs::path err = drive.parent_path() / (drive.filename().string() + ".err");
    ASSERT_NO_FATAL_FAILURE(start({}, err.string()));
    // The directory's editor; a character GB2312 lacks is refused with a beep.
    ASSERT_EQ(on_display("xdotool key --delay 150 Down Return"), 0);
    ASSERT_EQ(on_display("xdotool type --delay 150 '€'"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(test_support::ask_to_close(xvfb->display(), "envset"));
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(e2e::read_file(err), "");
    fs::remove(err);
}

// The window opens inside the screen's usable area, at the largest whole multiple of
// the picture that fits, else at the largest 4:3 size that does: a 1366 x 768 laptop
// screen gets no window hanging off its bottom edge.
TEST_F(EnvsetWindow, TheWindowOpensInsideTheScreen) {
    struct Case {
        std::string screen;
        int w, h;
    } cases[] = {
        {"1366x768", 640, 480}, {"1024x768", 640, 480}, {"1400x1100", 1280, 960}, {"600x400", 533, 400},
    };
    for (const Case& c : cases) {
        xvfb = std::make_unique<test_support::Xvfb>(c.screen + "x24");
        ASSERT_NE(xvfb->display(), "");
        ASSERT_NO_FATAL_FAILURE(start()) << c.screen;
        const std::string geometry = window_geometry();
        auto value = [&](const char* key) { return geometry_value(geometry, key); };
        const int sw = std::atoi(c.screen.c_str()), sh = std::atoi(c.screen.c_str() + c.screen.find('x') + 1);
        EXPECT_EQ(value("WIDTH"), c.w) << c.screen << "\n" << geometry;
        EXPECT_EQ(value("HEIGHT"), c.h) << c.screen << "\n" << geometry;
        EXPECT_GE(value("X"), 0) << c.screen << "\n" << geometry;
        EXPECT_GE(value("Y"), 0) << c.screen << "\n" << geometry;
        EXPECT_LE(value("X") + value("WIDTH"), sw) << c.screen << "\n" << geometry;
        EXPECT_LE(value("Y") + value("HEIGHT"), sh) << c.screen << "\n" << geometry;
        ASSERT_TRUE(test_support::ask_to_close(xvfb->display(), "envset"));
        EXPECT_EQ(finish(), 0) << c.screen;
    }
}

// The whole picture is on a common laptop's screen, pixel for pixel as the program drew
// it: the editor's 插入/行/列 row at the top, the key hints at the bottom. The window's
// pixels on the screen are held against a headless snapshot of the same keys.
TEST_F(EnvsetWindow, TheWholePictureIsOnTheScreen) {
    const fs::path snapshot = drive.parent_path() / (drive.filename().string() + ".png");
    for (const char* screen : {"1366x768", "1024x768", "1400x1100"}) {
        for (const auto& [script, typed] :
             {std::pair<std::string, std::string>{"", ""}, {"Down Enter", "Down Return"}}) {
            const std::string what = std::string(screen) + (typed.empty() ? ", the dialog" : ", the editor");
            e2e::write_file(drive / "ZEB.ENV", "411");  // VGA: 640 x 480, one pixel a pixel at 1x
            fs::remove(drive / "ZEB.DEF");
            std::map<std::string, std::string> env = {{"ZEBPC_DRIVES", "C=" + drive.string()},
                                                      {"ZEBPC_DATE", "2026-12-20"},
                                                      {"ZEBPC_KEYS", script + " snap:" + snapshot.string()}};
            e2e::RunResult headless = e2e::run(ZEB_ENVSET_BIN, env, drive);
            ASSERT_EQ(headless.exit_code, 3) << what << ": " << headless.err;
            e2e::Picture want;
            ASSERT_TRUE(e2e::read_png(snapshot, want)) << what;

            xvfb = std::make_unique<test_support::Xvfb>(std::string(screen) + "x24");
            ASSERT_NE(xvfb->display(), "");
            fs::remove(drive / "ZEB.DEF");
            ASSERT_NO_FATAL_FAILURE(start()) << what;
            if (!typed.empty()) {
                ASSERT_EQ(on_display("xdotool key --delay 150 " + typed), 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const std::string geometry = window_geometry();
            const int x0 = geometry_value(geometry, "X"), y0 = geometry_value(geometry, "Y");
            const int scale = geometry_value(geometry, "WIDTH") / want.width;
            ASSERT_GE(scale, 1) << what << "\n" << geometry;
            ASSERT_EQ(geometry_value(geometry, "HEIGHT"), want.height * scale) << what << "\n" << geometry;
            int sw = 0, sh = 0;
            std::vector<uint8_t> shown;
            ASSERT_TRUE(test_support::grab_screen(xvfb->display(), sw, sh, shown)) << what;
            int wrong = 0;
            std::string first;
            for (int y = 0; y < want.height * scale; ++y)
                for (int x = 0; x < want.width * scale; ++x) {
                    const int sx = x0 + x, sy = y0 + y;
                    const uint8_t* w = &want.rgb[(size_t(y / scale) * size_t(want.width) + size_t(x / scale)) * 3];
                    const bool on = sx >= 0 && sy >= 0 && sx < sw && sy < sh;
                    const uint8_t* s = on ? &shown[(size_t(sy) * size_t(sw) + size_t(sx)) * 3] : nullptr;
                    if (s && s[0] == w[0] && s[1] == w[1] && s[2] == w[2]) continue;
                    if (!wrong++)
                        first = "picture pixel " + std::to_string(x / scale) + "," + std::to_string(y / scale) +
                                (on ? " differs" : " is off the screen");
                }
            EXPECT_EQ(wrong, 0) << what << ": " << first << "\n" << geometry;
            ASSERT_TRUE(test_support::ask_to_close(xvfb->display(), "envset"));
            EXPECT_EQ(finish(), 0) << what;
        }
    }
    fs::remove(snapshot);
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

// The window writes the ZEB.DEF the key script of the same text writes (as the page
// does, tests/web), AltGr's characters too: on German and French layouts they are
// the character itself, not a US key with Alt held.
TEST_F(EnvsetWindow, TypedTextWritesWhatItsKeyScriptWrites) {
    if (!have_tool("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
    const struct {
        const char* layout;
        const char* typed;   // for xdotool, in single quotes
        const char* script;  // the same text in a key script
    } cases[] = {
        {"de", "\\{@[|~z", "Down Enter Home \"\\\\{@[|~z\" Enter Tab"},
        {"fr", "a&@\\{[|~", "Down Enter Home \"a&@\\\\{[|~\" Enter Tab"},
    };
    for (const auto& c : cases) {
        drive = e2e::fresh_folder(std::string("window-typed-") + c.layout);
        ASSERT_EQ(on_display(std::string("setxkbmap ") + c.layout), 0);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_EQ(on_display("xdotool key --delay 150 Down Return Home"), 0);
        ASSERT_EQ(on_display(std::string("xdotool type --delay 150 '") + c.typed + "'"), 0);
        ASSERT_EQ(on_display("xdotool key --delay 150 Return Tab"), 0);
        EXPECT_EQ(finish(), 0);
        const std::string in_window = e2e::read_file(drive / "ZEB.DEF");
        const fs::path scripted = e2e::fresh_folder(std::string("window-script-") + c.layout);
        auto r = e2e::run(ZEB_ENVSET_BIN, {{"ZEBPC_DISPLAY", "headless"}, {"ZEBPC_DRIVES", "C=" + scripted.string()},
                                           {"ZEBPC_DATE", "2026-12-20"}, {"ZEBPC_KEYS", c.script}}, scripted);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(in_window, e2e::read_file(scripted / "ZEB.DEF")) << c.layout << ": " << c.typed;
    }
}

// Through a real input method (ibus, pinyin) a modifier's release may never reach the
// window: the input method takes it with the key it composed. Shift for a capital,
// AltGr while a composition is open: each goes up in the PC all the same, so the
// Enter that ends the editing and the Tab that saves arrive as plain keys.
TEST_F(EnvsetWindow, NoModifierStaysHeldAfterAnInputMethodKey) {
    if (!have_tool("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed (package x11-xkb-utils)";
    struct Case {
        const char* what;
        const char* layout;
        std::vector<std::string> keys;  // one xdotool call each, the input method's turn between
        std::string name;
    } cases[] = {
        // The capital opens a Latin composition; Return commits it.
        {"Shift+z, then pinyin", "us", {"shift+z", "Return", "k a p i a n space", "Return", "Tab"}, "Z卡片ZEBDATA"},
        // AltGr+q is @ on a German keyboard; the composition takes it, Return commits.
        {"AltGr+q in a composition", "de", {"k a", "ISO_Level3_Shift+q", "Return", "Return", "Tab"}, "ka@ZEBDATA"},
    };
    for (const Case& c : cases) {
        xvfb = std::make_unique<test_support::Xvfb>();
        ASSERT_NE(xvfb->display(), "");
        ASSERT_EQ(on_display(std::string("setxkbmap ") + c.layout), 0) << c.what;
        const fs::path home = e2e::fresh_folder("window-ibus-home");
        test_support::InputMethod ibus(xvfb->display(), home.string());
        if (!ibus.why_not().empty()) GTEST_SKIP() << ibus.why_not();
        fs::remove(drive / "ZEB.DEF");
        ASSERT_NO_FATAL_FAILURE(start(ibus.client_env())) << c.what;
        ASSERT_EQ(on_display("xdotool key --delay 200 Down Return"), 0);
        for (const std::string& k : c.keys) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            ASSERT_EQ(on_display("xdotool key --delay 200 " + k), 0) << c.what;
        }
        const int code = finish();
        EXPECT_EQ(code, 0) << c.what << ": Tab did not save";
        std::string def = e2e::read_file(drive / "ZEB.DEF");
        ASSERT_EQ(def.size(), 92u) << c.what;
        EXPECT_EQ(std::string(def.c_str() + 2), host::utf8_to_gb2312(c.name).value()) << c.what;
    }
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

// A start that cannot show the program says so in one line of its own, and what to do.
TEST(EnvsetNoWindow, AStartThatCannotGoOnSaysWhatToDoInOneLine) {
    fs::path drive = e2e::fresh_folder("window-what-to-do");
    fs::path runtime = e2e::fresh_folder("window-what-to-do-runtime");  // no compositor in it
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        int exit_code;
        std::vector<std::string> said;  // all in the one line
    } cases[] = {
        {"headless without a key script", {{"ZEBPC_DISPLAY", "headless"}}, 3,
         {"envset: a headless run needs a key script (ZEBPC_KEYS)"}},
        {"an empty DISPLAY", {{"DISPLAY", ""}}, 3, {"envset: a headless run needs a key script (ZEBPC_KEYS)"}},
        {"a window with an empty DISPLAY", {{"DISPLAY", ""}, {"ZEBPC_DISPLAY", "window"}}, 2,
         {"envset: no window can be opened: no display was found", "ZEBPC_DISPLAY=headless ZEBPC_KEYS="}},
        {"a dead WAYLAND_DISPLAY", {{"WAYLAND_DISPLAY", "wayland-dead"}, {"XDG_RUNTIME_DIR", runtime.string()}}, 2,
         {"envset: no window can be opened", "wayland-dead", "ZEBPC_DISPLAY=headless ZEBPC_KEYS="}},
        {"a dead WAYLAND_DISPLAY without a runtime folder", {{"WAYLAND_DISPLAY", "wayland-dead"}}, 2,
         {"envset: no window can be opened", "wayland-dead"}},
        {"a snap: that cannot be written", {{"ZEBPC_KEYS", "snap:/nonexistent/x.png Tab"}}, 4,
         {"envset: snapshot: /nonexistent/x.png: cannot be written"}},
    };
    for (Case& c : cases) {
        c.env["ZEBPC_DRIVES"] = "C=" + drive.string();
        c.env["SDL_AUDIODRIVER"] = "dummy";
        c.env["ASAN_OPTIONS"] = "detect_leaks=0";
        e2e::RunResult r = e2e::run(ZEB_ENVSET_BIN, c.env, drive);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        for (const std::string& part : c.said) EXPECT_NE(r.err.find(part), std::string::npos) << c.what << ": " << r.err;
        fs::remove(drive / "ZEB.DEF");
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
