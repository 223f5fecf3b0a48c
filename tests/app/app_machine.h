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

namespace app_test {

class AppMachine : public ::testing::Test {
protected:
    std::filesystem::path root;

    // Powers on with the display in `mode`, drive C on a fresh folder.
    void boot(uint8_t mode, char chinese_system) {
        pc::MachineConfig cfg;
        cfg.video_mode = mode;
        pc::reset_machine(cfg);
        if (root.empty()) {
            char tmpl[] = "/tmp/zeb-app-XXXXXX";
            ASSERT_NE(mkdtemp(tmpl), nullptr);
            root = tmpl;
        }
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
        if (HasFailure()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            for (char& c : name)
                if (c == '/') c = '_';
            std::filesystem::create_directories(ZEB_TEST_OUTPUT_DIR);
            pc::write_png(std::string(ZEB_TEST_OUTPUT_DIR) + "/" + name + ".png");
        }
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};

}  // namespace app_test
