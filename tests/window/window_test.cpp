// The window in this process on an Xvfb display of the test's own: host events pushed
// into SDL's queue (text an input method commits, keys as a layout makes them), the
// frames it uploads, and what it draws.
#include "host/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "host/session.h"
#include "host/window_module.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/caret.h"
#include "pc/pc.h"
#include "pc/vga.h"
#include "tests/support/xvfb.h"

// Last: the X headers' names would shadow ours.
#include <SDL_syswm.h>

// SDL and the display libraries it loads (and unloads, so that their leaks cannot be
// told apart) keep memory to the end: this program alone is not checked for leaks;
// the other test programs are.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

struct Window : ::testing::Test {
    std::unique_ptr<test_support::Xvfb> xvfb;

    void SetUp() override {
        if (!test_support::have_tool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        xvfb = std::make_unique<test_support::Xvfb>();
        ASSERT_NE(xvfb->display(), "");
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        pc::MachineConfig cfg;
        cfg.video_mode = 0x12;
        pc::reset_machine(cfg);
        ASSERT_EQ(host::start_window("window test"), "");
        host::wait_through_window(*zeb_window_calls());
        // What the window system sends while the window maps is taken first.
        push_key(SDL_SCANCODE_F10, SDLK_F10);
        pc::run_idle_hook();
        drain();
    }
    void TearDown() override {
        if (xvfb && !xvfb->display().empty()) host::close_window();
    }

    static void push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); }
    static void push_key(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0, bool down = true) {
        SDL_Event ev{};
        ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = sc;
        ev.key.keysym.sym = sym;
        ev.key.keysym.mod = mod;
        push(ev);
    }
    // A press and release, as a key that makes no text sends them.
    static void tap(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0) {
        push_key(sc, sym, mod, true);
        push_key(sc, sym, mod, false);
    }
    static void push_text(const char* utf8, Uint32 type = SDL_TEXTINPUT) {
        SDL_Event ev{};
        ev.type = type;
        if (type == SDL_TEXTINPUT)
            SDL_strlcpy(ev.text.text, utf8, sizeof ev.text.text);
        else
            SDL_strlcpy(ev.edit.text, utf8, sizeof ev.edit.text);
        push(ev);
    }
    // The program waits once with these events queued; a function key pressed after
    // them ends the wait even when nothing before it reached the keyboard.
    static void take_events() {
        tap(SDL_SCANCODE_F9, SDLK_F9);
        pc::run_idle_hook();
    }
    // The character bytes of the keystrokes waiting, taken out; keys without a
    // character (the F9 above) left out.
    static std::string typed() {
        std::string s;
        for (uint16_t k : drain())
            if (k & 0xFF) s += char(k & 0xFF);
        return s;
    }
    // An X key event as SDL passes the window system's own event on, with the
    // modifiers the X server says are held.
    static void push_x_key(int type, unsigned state) {
        SDL_SysWMmsg msg{};
        SDL_VERSION(&msg.version);
        msg.subsystem = SDL_SYSWM_X11;
        msg.msg.x11.event.type = type;
        msg.msg.x11.event.xkey.state = state;
        SDL_Event ev{};
        ev.type = SDL_SYSWMEVENT;
        ev.syswm.msg = &msg;
        push(ev);
    }
    // The window at a new size, once the window system has made it so.
    static void resize(int w, int h) {
        SDL_SetWindowSize(host::window_probe::window(), w, h);
        for (int i = 0; i < 200; ++i) {
            SDL_PumpEvents();
            int ow = 0, oh = 0;
            SDL_GetRendererOutputSize(SDL_GetRenderer(host::window_probe::window()), &ow, &oh);
            if (ow == w && oh == h) return;
            SDL_Delay(10);
        }
        FAIL() << "the window did not take the size " << w << "x" << h;
    }
    // The program waits once more: the window shows the screen as it is now.
    static void wait_once() {
        tap(SDL_SCANCODE_F1, SDLK_F1);
        pc::run_idle_hook();
        drain();
    }
    static void set_mode(uint8_t mode) {
        pc::Regs r;
        r.ax = mode;
        pc::int86(0x10, r);
    }
    // Rows of the 640-pixel-wide screen in one colour index, straight into the planes.
    static void fill_rows(int first, int last, uint8_t colour) {
        for (int y = first; y <= last; ++y)
            for (int b = 0; b < 80; ++b)
                for (int p = 0; p < 4; ++p) pc::set_plane_byte(p, uint16_t(y * 80 + b), (colour >> p) & 1 ? 0xFF : 0x00);
    }
    // The keystrokes (scan:char) waiting in the BIOS buffer, taken out.
    static std::vector<uint16_t> drain() {
        std::vector<uint16_t> keys;
        for (;;) {
            pc::Regs r;
            r.ah() = 0x01;
            pc::int86(0x16, r);
            if (r.zero()) return keys;
            r.ah() = 0x00;
            pc::int86(0x16, r);
            keys.push_back(r.ax);
        }
    }
};

// The program waits for keys again and again with the same screen: the frame is
// uploaded once, and again only when the screen changed.
TEST_F(Window, AnUnchangedScreenIsNotUploadedAgain) {
    const int first = host::window_probe::frames_uploaded();
    for (int i = 0; i < 4; ++i) {
        tap(SDL_SCANCODE_F1, SDLK_F1);
        pc::run_idle_hook();
        EXPECT_EQ(drain(), std::vector<uint16_t>{0x3B00});
    }
    EXPECT_EQ(host::window_probe::frames_uploaded(), first);
    pc::set_plane_byte(0, 100, 0xFF);
    tap(SDL_SCANCODE_F1, SDLK_F1);
    pc::run_idle_hook();
    EXPECT_EQ(host::window_probe::frames_uploaded(), first + 1);
}

// Nothing arrives for a while: the window waits without drawing anything again.
TEST_F(Window, AWaitWithoutEventsUploadsNothing) {
    const int first = host::window_probe::frames_uploaded();
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tap(SDL_SCANCODE_F2, SDLK_F2);
    });
    pc::run_idle_hook();
    later.join();
    EXPECT_EQ(drain(), std::vector<uint16_t>{0x3C00});
    EXPECT_EQ(host::window_probe::frames_uploaded(), first);
}

// A window smaller than the screen shows all of it, smaller, rather than its middle.
TEST_F(Window, ASmallWindowShowsTheWholeScreenScaledDown) {
    fill_rows(0, 479, 1);
    fill_rows(0, 17, 15);     // a white title row
    fill_rows(462, 479, 4);   // a red status row
    ASSERT_NO_FATAL_FAILURE(resize(400, 300));
    wait_once();
    int w, h;
    std::vector<uint8_t> px = host::window_probe::read_window(w, h);
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 300);
    auto at = [&](int x, int y) { return std::vector<int>{px[size_t(y * w + x) * 3], px[size_t(y * w + x) * 3 + 1], px[size_t(y * w + x) * 3 + 2]}; };
    EXPECT_EQ(at(200, 3), (std::vector<int>{255, 255, 255})) << "the title row is lost";
    EXPECT_EQ(at(200, 296), (std::vector<int>{170, 0, 0})) << "the status row is lost";
    EXPECT_EQ(at(2, 150), (std::vector<int>{0, 0, 170}));
    EXPECT_EQ(at(397, 150), (std::vector<int>{0, 0, 170}));
}

// The 350 rows of the EGA screen stretched to 4:3 keep one height each: every row
// gives the window the same amount of light, however the rows meet the pixels.
TEST_F(Window, EgaRowsStretchedToFourThirdsKeepOneHeight) {
    set_mode(0x10);
    for (int y = 0; y < 350; ++y) fill_rows(y, y, y % 2 ? 0 : 15);
    ASSERT_NO_FATAL_FAILURE(resize(1280, 960));
    wait_once();
    int w, h;
    std::vector<uint8_t> px = host::window_probe::read_window(w, h);
    ASSERT_EQ(h, 960);
    const double height = 960.0 / 350.0;
    for (int row = 0; row < 350; row += 2) {
        // The window rows this screen row reaches; its neighbours are black.
        int first = int(row * height), last = std::min(959, int((row + 1) * height));
        double light = 0;
        for (int y = first; y <= last; ++y) light += px[size_t(y * w + 100) * 3] / 255.0;
        EXPECT_NEAR(light, height, 0.02) << "screen row " << row;
    }
}

// Latin text the input method commits (pinyin typed with the method on, then Enter)
// reaches the program; a key's own text, which follows its press, is not doubled.
TEST_F(Window, LatinTextOfTheInputMethodArrivesOnceAndKeysAreNotDoubled) {
    struct Case {
        const char* what;
        std::vector<const char*> editing;  // composition shown before the commit
        const char* commit;
        std::string expected;
    } cases[] = {
        {"pinyin committed as Latin", {"k", "ka", "kapian"}, "kapian", "kapian"},
        {"a commit with no composition", {}, "Ok", "Ok"},
        {"Chinese and Latin in one commit", {"ka"}, "卡片ab", "\xBF\xA8\xC6\xAC" "ab"},
    };
    for (const Case& c : cases) {
        for (const char* e : c.editing) push_text(e, SDL_TEXTEDITING);
        push_text("", SDL_TEXTEDITING);
        push_text(c.commit);
        take_events();
        EXPECT_EQ(typed(), c.expected) << c.what;
    }
    // A key press and the text it makes, as SDL sends them: one character.
    push_key(SDL_SCANCODE_A, SDLK_a);
    push_text("a");
    push_key(SDL_SCANCODE_A, SDLK_a, 0, false);
    take_events();
    EXPECT_EQ(typed(), "a");
}

// Printable keys bring the character the user's layout makes (here a German one), with
// the scan code of the key pressed; Ctrl combinations go by the letter on the key, and
// keys that make no character stay scan codes through the keyboard controller.
TEST_F(Window, PrintableKeysArriveAsTheLayoutMakesThem) {
    struct Ev {
        SDL_Scancode sc;
        SDL_Keycode sym;
        uint16_t mod;
        const char* text;  // what SDL sends right behind the press, or nullptr
    };
    struct Case {
        const char* what;
        std::vector<Ev> presses;  // pressed in order, released in reverse
        std::vector<uint16_t> expected;
    } cases[] = {
        {"z on the Y key", {{SDL_SCANCODE_Y, SDLK_z, 0, "z"}}, {0x157A}},
        {"Shift+Z on the Y key",
         {{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, nullptr}, {SDL_SCANCODE_Y, SDLK_z, KMOD_LSHIFT, "Z"}},
         {0x155A}},
        {"colon on Shift+period",
         {{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, nullptr}, {SDL_SCANCODE_PERIOD, SDLK_PERIOD, KMOD_LSHIFT, ":"}},
         {0x343A}},
        {"minus on the slash key", {{SDL_SCANCODE_SLASH, SDLK_MINUS, 0, "-"}}, {0x352D}},
        {"at sign on AltGr+Q",
         {{SDL_SCANCODE_RALT, SDLK_RALT, 0, nullptr}, {SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@"}},
         {0x1040}},
        {"Ctrl+Z on the Y key",
         {{SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, nullptr}, {SDL_SCANCODE_Y, SDLK_z, KMOD_LCTRL, nullptr}},
         {0x2C1A}},
        {"a dead key, then e", {{SDL_SCANCODE_GRAVE, SDLK_CARET, 0, nullptr}}, {}},
        {"e after it", {{SDL_SCANCODE_E, SDLK_e, 0, "\xC3\xAA"}}, {0x00A8, 0x00BA}},  // GB2312 A8BAh
        {"keypad 1 with Num Lock on", {{SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, "1"}}, {0x4F31}},
        {"keypad 1 with Num Lock off", {{SDL_SCANCODE_KP_1, SDLK_END, 0, nullptr}}, {0x4F00}},
        {"Left", {{SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr}}, {0x4BE0}},
        {"Enter", {{SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr}}, {0x1C0D}},
        {"Esc", {{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr}}, {0x011B}},
        {"Tab", {{SDL_SCANCODE_TAB, SDLK_TAB, 0, nullptr}}, {0x0F09}},
        {"Backspace", {{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr}}, {0x0E08}},
        {"F5", {{SDL_SCANCODE_F5, SDLK_F5, 0, nullptr}}, {0x3F00}},
    };
    for (const Case& c : cases) {
        for (const Ev& e : c.presses) {
            push_key(e.sc, e.sym, e.mod);
            if (e.text) push_text(e.text);
        }
        for (auto e = c.presses.rbegin(); e != c.presses.rend(); ++e) push_key(e->sc, e->sym, e->mod, false);
        take_events();
        std::vector<uint16_t> got = drain();
        got.erase(std::remove(got.begin(), got.end(), uint16_t(0x4300)), got.end());  // F9
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// The input method's candidate box goes to the program's text cursor, wherever the
// frame sits in the window and however it is scaled.
TEST_F(Window, TheCandidateBoxIsAtTheTextCursor) {
    struct Case {
        uint8_t mode;
        int ww, wh;
        pc::Caret caret;
        SDL_Rect expected;
    } cases[] = {
        {0x12, 1280, 960, {true, 80, 100, 95, 117}, {160, 200, 32, 36}},
        {0x12, 700, 500, {true, 80, 100, 87, 117}, {110, 110, 8, 18}},   // centred with a border
        {0x12, 320, 240, {true, 80, 100, 95, 117}, {40, 50, 8, 9}},      // scaled down
        {0x10, 1280, 960, {true, 0, 35, 7, 52}, {0, 96, 16, 49}},         // EGA rows stretched
    };
    for (const Case& c : cases) {
        set_mode(c.mode);
        ASSERT_NO_FATAL_FAILURE(resize(c.ww, c.wh));
        pc::set_caret(c.caret.x0, c.caret.y0, c.caret.x1, c.caret.y1);
        wait_once();
        SDL_Rect r = host::window_probe::text_input_rect();
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}),
                  (std::vector<int>{c.expected.x, c.expected.y, c.expected.w, c.expected.h}))
            << c.ww << "x" << c.wh << " mode " << int(c.mode);
    }
}

// An input method can swallow a modifier's release (ibus does after Shift+letter, or
// AltGr with a composition open): SDL never hears it, but the window system's state
// at the next key press, or SDL's own state, no longer holds it. The PC lets it go
// before that key, or at the text committed, and a modifier still held stays.
TEST_F(Window, AModifierTheHostNoLongerHoldsIsLetGoInThePc) {
    constexpr unsigned X_SHIFT = 1, X_NONE = 0;
    struct Case {
        const char* what;
        SDL_Scancode held;
        SDL_Keycode held_sym;
        std::optional<unsigned> x_state;  // the X server's modifiers at the next key press
        Uint16 sdl_mods;                  // what SDL believes meanwhile
        const char* commit;               // text committed before the key, or nullptr
        std::optional<SDL_Scancode> key;
        std::vector<uint16_t> expected;
        uint8_t shift_flags;              // 0040:0017 (low four bits) afterwards
    } cases[] = {
        {"Shift, SDL's state says none", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, std::nullopt, 0, nullptr,
         SDL_SCANCODE_TAB, {0x0F09}, 0},
        {"Shift, X says none while SDL believes it", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, X_NONE, KMOD_LSHIFT, nullptr,
         SDL_SCANCODE_TAB, {0x0F09}, 0},
        {"Shift still held", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, X_SHIFT, KMOD_LSHIFT, nullptr, SDL_SCANCODE_TAB,
         {0x0F00}, 0x02},
        {"AltGr at a commit, SDL's state says none", SDL_SCANCODE_RALT, SDLK_RALT, std::nullopt, 0, "卡",
         std::nullopt, {0x00BF, 0x00A8}, 0},
        {"AltGr, X says none while SDL believes it", SDL_SCANCODE_RALT, SDLK_RALT, X_NONE, KMOD_RALT, nullptr,
         SDL_SCANCODE_LEFT, {0x4BE0}, 0},
        {"Ctrl, X says none while SDL believes it", SDL_SCANCODE_LCTRL, SDLK_LCTRL, X_NONE, KMOD_LCTRL, nullptr,
         SDL_SCANCODE_LEFT, {0x4BE0}, 0},
    };
    for (const Case& c : cases) {
        push_key(c.held, c.held_sym);
        pc::run_idle_hook();
        SDL_SetModState(SDL_Keymod(c.sdl_mods));
        if (c.commit) push_text(c.commit);
        if (c.key) {
            if (c.x_state) {
                ASSERT_NO_FATAL_FAILURE(push_x_key(KeyPress, *c.x_state)) << c.what;
            }
            push_key(*c.key, SDL_GetKeyFromScancode(*c.key), c.sdl_mods);
            // The release's own X event comes in the same wait: SDL keeps only one
            // window-system message at a time.
            if (c.x_state) {
                ASSERT_NO_FATAL_FAILURE(push_x_key(KeyRelease, *c.x_state)) << c.what;
            }
            push_key(*c.key, SDL_GetKeyFromScancode(*c.key), c.sdl_mods, false);
        }
        pc::run_idle_hook();
        EXPECT_EQ(drain(), c.expected) << c.what;
        EXPECT_EQ(pc::peekb(0x40, 0x17) & 0x0F, c.shift_flags) << c.what;
        // The modifier's release, where the host still had it.
        push_key(c.held, c.held_sym, 0, false);
        tap(SDL_SCANCODE_F9, SDLK_F9);
        pc::run_idle_hook();
        drain();
        SDL_SetModState(KMOD_NONE);
    }
}

// X gives a key press the modifiers as they were before it, so a modifier's own
// press says it is not held; that must not clear it from SDL's state, which a
// text the input method commits later falls back on.
TEST_F(Window, AModifierGoingDownStaysHeldThroughALaterCommit) {
    SDL_SetModState(KMOD_LSHIFT);
    ASSERT_NO_FATAL_FAILURE(push_x_key(KeyPress, 0));
    push_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    pc::run_idle_hook();
    EXPECT_EQ(pc::peekb(0x40, 0x17) & 0x0F, 0x02);
    push_text("卡");
    pc::run_idle_hook();
    EXPECT_EQ(drain(), (std::vector<uint16_t>{0x00BF, 0x00A8}));
    EXPECT_EQ(pc::peekb(0x40, 0x17) & 0x0F, 0x02);
    push_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, false);
    tap(SDL_SCANCODE_F9, SDLK_F9);
    pc::run_idle_hook();
    SDL_SetModState(KMOD_NONE);
}

// SDL wakes its wait with a message to its window on a connection of its own; the
// window can be gone by the time the message arrives. The X server's refusal must not
// end the program, as Xlib's own handler would.
TEST_F(Window, AMessageToAWindowAlreadyGoneDoesNotEndTheProgram) {
    Display* d = XOpenDisplay(xvfb->display().c_str());
    ASSERT_NE(d, nullptr);
    const ::Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(d, gone);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = gone;
    ev.xclient.format = 32;
    XSendEvent(d, gone, False, NoEventMask, &ev);
    XSync(d, False);
    XCloseDisplay(d);
    wait_once();
}

// The frame is a picture already scaled: SDL draws it in memory, mapping no GL driver
// (whose software one alone holds a hundred megabytes and a thread a core).
TEST_F(Window, TheWindowDrawsWithoutGl) {
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(host::window_probe::window()), &info), 0) << SDL_GetError();
    EXPECT_STREQ(info.name, "software");
    EXPECT_FALSE(SDL_GL_GetCurrentContext()) << "a GL context was made";
}

// A character GB2312 lacks is refused with one beep; the rest of the commit stays.
TEST_F(Window, ACommittedCharacterGb2312LacksIsRefusedWithOneBeep) {
    const int beeps = host::window_probe::beeps();
    push_text("卡\xF0\x9F\x98\x80片");  // an emoji between two characters
    take_events();
    EXPECT_EQ(typed(), "\xBF\xA8\xC6\xAC");
    EXPECT_EQ(host::window_probe::beeps(), beeps + 1);
}

// Ctrl+V pastes the host's clipboard the input method's way: Chinese as GB2312,
// ASCII as typed, a character GB2312 lacks refused with one beep and the rest kept.
// Ctrl+V itself never reaches the program; it goes by the letter on the key.
TEST_F(Window, CtrlVPastesTheClipboard) {
    struct Case {
        const char* clipboard;
        SDL_Scancode v_key;  // where the layout has V
        std::string expected;
        int beeps;
    } cases[] = {
        {"卡片 AB", SDL_SCANCODE_V, "\xBF\xA8\xC6\xAC AB", 0},
        {"ZEBDATA\n", SDL_SCANCODE_V, "ZEBDATA", 0},      // a copied line ends in a line break
        {"ab\r\n", SDL_SCANCODE_PERIOD, "ab", 0},         // V on a Dvorak layout
        {"卡\xF0\x9F\x98\x80片", SDL_SCANCODE_V, "\xBF\xA8\xC6\xAC", 1},
        {"a\tb\nc", SDL_SCANCODE_V, "abc", 1},              // control characters inside
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SDL_SetClipboardText(c.clipboard), 0) << SDL_GetError();
        const int beeps = host::window_probe::beeps();
        push_key(SDL_SCANCODE_LCTRL, SDLK_LCTRL);
        tap(c.v_key, SDLK_v, KMOD_LCTRL);
        push_key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, false);
        take_events();
        EXPECT_EQ(typed(), c.expected) << c.clipboard;
        EXPECT_EQ(host::window_probe::beeps(), beeps + c.beeps) << c.clipboard;
    }
}

// A drag over text cells shows them inverted in the window, not in the planes, and
// Ctrl+C copies their text; a click takes the selection away again.
TEST_F(Window, DraggedCellsShowInvertedAndCtrlCCopiesThem) {
    static const int16_t tops[] = {0, 18, 36};
    pc::shadow_text_layout(18, tops, 3);
    fill_rows(0, 479, 1);
    const char text[] = "ABCD";
    for (int c = 0; c < 4; ++c) pc::shadow_ascii(int16_t(8 * c), 19, uint8_t(text[c]), 15);
    pc::shadow_hanzi(32, 19, 0xBFA8, 15);  // 卡, columns 4 and 5
    wait_once();
    // The window is 1280 x 960: two window pixels a screen pixel.
    auto mouse = [](Uint32 type, int col, int row) {
        SDL_Event ev{};
        ev.type = type;
        if (type == SDL_MOUSEMOTION) {
            ev.motion.x = col * 16 + 8;
            ev.motion.y = (tops[row] + 9) * 2;
            ev.motion.state = SDL_BUTTON_LMASK;
        } else {
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.x = col * 16 + 8;
            ev.button.y = (tops[row] + 9) * 2;
        }
        push(ev);
    };
    auto shown = [](int col, int row) {
        int w, h;
        const std::vector<uint8_t> rgb = host::window_probe::read_window(w, h);
        const size_t at = (size_t((tops[row] + 9) * 2) * size_t(w) + size_t(col * 16 + 8)) * 3;
        return std::vector<uint8_t>(rgb.begin() + long(at), rgb.begin() + long(at) + 3);
    };
    const std::vector<uint8_t> blue = shown(1, 1);
    // From column 1 to column 4, the lead of 卡: the whole character is taken.
    mouse(SDL_MOUSEBUTTONDOWN, 1, 1);
    mouse(SDL_MOUSEMOTION, 3, 1);
    mouse(SDL_MOUSEMOTION, 4, 1);
    mouse(SDL_MOUSEBUTTONUP, 4, 1);
    take_events();
    const std::vector<uint8_t> inverted = {uint8_t(255 - blue[0]), uint8_t(255 - blue[1]), uint8_t(255 - blue[2])};
    EXPECT_EQ(shown(1, 1), inverted);
    EXPECT_EQ(shown(5, 1), inverted);
    EXPECT_EQ(shown(0, 1), blue);
    EXPECT_EQ(shown(6, 1), blue);
    EXPECT_EQ(shown(2, 0), blue);
    EXPECT_EQ(pc::pixel_at(16, 27), 1) << "the selection reached the planes";
    push_key(SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    tap(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
    push_key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, false);
    take_events();
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "BCD卡");
    SDL_free(clip);
    EXPECT_EQ(typed(), "") << "Ctrl+C reached the program";
    // A click elsewhere: nothing selected, nothing inverted.
    mouse(SDL_MOUSEBUTTONDOWN, 10, 2);
    mouse(SDL_MOUSEBUTTONUP, 10, 2);
    take_events();
    EXPECT_EQ(shown(1, 1), blue);
}

}  // namespace
