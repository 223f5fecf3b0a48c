// A fresh machine with a temporary folder as drive C, the ASCII font program and
// (optionally) a Chinese system loaded, for the in-process tests of envset.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>

#include "fonts/fonts.h"
#include "pc/dos_host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/resident.h"
#include "pc/vga.h"
#include "tests/screen/textscreen_fixture.h"
#include "tests/support/folders.h"
#include "tests/support/globals.h"
#include "tests/support/temp_drive.h"

namespace app_test {

// The screen fixture's TearDown writes the picture of a failed test.
class AppMachine : public textscreen_test::TextScreen, public test_support::TempDrive {
protected:
    // Powers on with the display in `mode`, drive C on a fresh folder, and the
    // system's globals as at load.
    void boot(uint8_t mode, char chinese_system) {
        pc::MachineConfig cfg;
        cfg.video_mode = mode;
        pc::reset_machine(cfg);
        test_support::reset_program_globals();
        if (root.empty()) root = test_support::unique_folder("app");
        map('C');
        pc::load_ascii_font();
        if (chinese_system) pc::load_chinese_system(chinese_system);
    }
    void SetUp() override { pc::use_builtin_fonts(); }
    void TearDown() override {
        pc::set_int_watch(nullptr);
        pc::set_port_watch(nullptr);
        pc::set_idle_hook(nullptr);
        textscreen_test::TextScreen::TearDown();
        if (!root.empty()) remove();
    }
};

}  // namespace app_test
