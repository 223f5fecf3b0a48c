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

// "Suite.Test" of the running test, the '/' of a parameterised one made '_'.
inline std::string current_test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// Where the picture `name` goes: the test output folder, made if need be.
inline std::string png_path(const std::string& name) {
    std::filesystem::create_directories(ZEB_TEST_OUTPUT_DIR);
    return std::string(ZEB_TEST_OUTPUT_DIR) + "/" + name + ".png";
}

// A failed test leaves the emulated screen next to the test log.
inline void save_screen_on_failure() {
    if (::testing::Test::HasFailure()) pc::write_png(png_path(current_test_name()));
}

}  // namespace test_support
