// A fresh machine with a temporary folder as drive C, the ASCII font program and
// (optionally) a Chinese system loaded, for the in-process tests of envset.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fonts/fonts.h"
#include "pc/dos_host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/resident.h"
#include "pc/vga.h"
#include "tests/screen/textscreen_fixture.h"
#include "tests/support/folders.h"

namespace app_test {

// The screen fixture's TearDown writes the picture of a failed test.
class AppMachine : public textscreen_test::TextScreen {
protected:
    std::filesystem::path root;

    // Powers on with the display in `mode`, drive C on a fresh folder.
    void boot(uint8_t mode, char chinese_system) {
        pc::MachineConfig cfg;
        cfg.video_mode = mode;
        pc::reset_machine(cfg);
        if (root.empty()) root = test_support::unique_folder("app");
        ASSERT_TRUE(pc::dos_map_drive('C', root.string()));
        pc::load_ascii_font();
        if (chinese_system) pc::load_chinese_system(chinese_system);
        reset_font_source();
    }
    void put(const std::string& rel, const std::string& bytes) {
        std::filesystem::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << bytes;
    }
    void SetUp() override { pc::use_builtin_fonts(); }
    void TearDown() override {
        pc::set_int_watch(nullptr);
        pc::set_port_watch(nullptr);
        pc::set_idle_hook(nullptr);
        textscreen_test::TextScreen::TearDown();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};

}  // namespace app_test
