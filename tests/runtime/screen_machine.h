// A powered-on machine in a graphics mode with a resident Chinese system and the
// ASCII font, the text screen set up as at start-up, and a user who answers every
// message box: each time the program waits for a key, the screen is looked at and
// the next key given to answer() is pressed (Esc when none are left).
#pragma once
#include "tests/support/files.h"
#include "tests/support/key_feeder.h"
#include "tests/support/screen_grab.h"
#include "tests/support/shadow_check.h"
#include "tests/support/test_machine.h"
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/resident.h"
#include "pc/vga.h"
#include "runtime/memory.h"
#include "runtime/message.h"
#include "screen/cells.h"
#include "screen/glyphs.h"
#include "screen/planes.h"
#include "screen/popup.h"

using test_support::grab;
using test_support::PixelRect;
using test_support::whole_screen;

// The pixel area the message box saves: column 17, row R - 8, unshifted.
inline PixelRect message_save_rect() {
    int16_t x = MSGBOX_LEFT, y = int16_t(g_screen_rows - MSGBOX_TOP_FROM_BOTTOM);
    int16_t s = g_popup_shift;
    g_popup_shift = 0;
    text_to_pixel(x, y);
    g_popup_shift = s;
    return {x, y, MSGBOX_SAVE_WIDTH, MSGBOX_SAVE_HEIGHT};
}

// Bands of the open box (shift 3): title row, message line, prompt line.
inline PixelRect box_band(int dy, int h) {
    PixelRect s = message_save_rect();
    return {s.x + 3, s.y + 3 + dy, 44 * 8, h};
}
inline PixelRect title_band() { return box_band(0, 18); }
inline PixelRect message_band() { return box_band(18 + MSGBOX_TEXT_DY, 16); }
inline PixelRect prompt_band() { return box_band(18 + MSGBOX_PROMPT_DY, 16); }

// Every pixel of the visible screen gets a colour from a fixed noise, so that any
// pixel the box leaves changed shows.
inline void fill_screen_with_noise(uint32_t seed = 12345) {
    uint32_t s = seed;
    int rows = pc::visible_height();
    for (int plane = 0; plane < 4; ++plane)
        for (int i = 0; i < rows * 80; ++i) {
            s = s * 1103515245u + 12345u;
            pc::set_plane_byte(plane, uint16_t(i), uint8_t(s >> 16));
        }
}

class ScreenMachine : public ::testing::Test {
protected:
    struct SeenBox {
        std::vector<uint8_t> screen;  // the whole visible screen while the key was awaited
    };

    void SetUp() override { boot(22); }

    void boot(uint16_t rows, uint32_t heap = 256 * 1024) {
        test_support::boot_test_screen(rows == 17 ? test_support::EGA_MODE : test_support::VGA_MODE, '4', heap);
        seen.clear();
        feeder.restart({});
        feeder.after_script = test_support::key(pc::Key::Esc);
        feeder.check = [this](size_t n) {
            seen.push_back({grab(whole_screen())});
            EXPECT_EQ(test_support::shadow_disagreements(), "") << "the text shadow at wait " << n + 1;
        };
        feeder.install();
    }

    // The keys for the next boxes, in order, in place of those not taken yet.
    void answer(const std::vector<pc::Key>& ks) {
        std::vector<test_support::Step> steps;
        for (pc::Key k : ks) steps.push_back(test_support::key(k));
        feeder.restart(std::move(steps));
    }

    void TearDown() override {
        if (HasFailure()) save_png("failure");
    }

    void save_png(const std::string& what) {
        pc::write_png(test_support::png_path(test_support::current_test_name() + "." + what));
    }

    // Pixels of r as the screen was while the n-th key was awaited.
    std::vector<uint8_t> seen_rect(size_t n, const PixelRect& r) const {
        std::vector<uint8_t> v;
        const auto& s = seen.at(n).screen;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) v.push_back(s[size_t(y) * pc::SCREEN_WIDTH + size_t(x)]);
        return v;
    }

    test_support::KeyFeeder feeder;
    std::vector<SeenBox> seen;
};
