// Whole host files for tests, and the screen of a failed test as a picture.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pc/vga.h"

namespace test_support {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A failed test leaves the emulated screen next to the test log.
inline void save_screen_on_failure() {
    if (!::testing::Test::HasFailure()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::filesystem::create_directories(ZEB_TEST_OUTPUT_DIR);
    pc::write_png(std::string(ZEB_TEST_OUTPUT_DIR) + "/" + name + ".png");
}

}  // namespace test_support
