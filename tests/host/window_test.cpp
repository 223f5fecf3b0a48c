// The window in this process on an Xvfb display of the test's own: host events pushed
// into SDL's queue (text an input method commits, keys as a layout makes them), the
// frames it uploads, and what it draws.
#include "host/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "host/session.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/vga.h"
#include "tests/support/xvfb.h"

// SDL and the display libraries keep memory to the end; leaks of this program's own
// are what the other tests look for.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libX11\nleak:libxcb\nleak:libdbus\nleak:libGLX\nleak:libLLVM\nleak:dri\n";
}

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

}  // namespace
