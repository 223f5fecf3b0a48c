// A fresh host folder mapped as a drive of the emulated machine, with its files
// written and read whole.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pc/dos_host.h"
#include "tests/support/folders.h"

namespace test_support {

// Call map() after reset_machine (which gives drive C back to the host's folder).
struct TempDrive {
    std::filesystem::path root;

    void map(char letter = 'C') {
        if (root.empty()) root = unique_folder("drives");
        ASSERT_TRUE(pc::dos_map_drive(letter, root.string()));
    }
    void remove() {
        std::error_code ec;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root, ec);
    }
    void put(const std::string& rel, const std::string& bytes) {
        std::filesystem::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << bytes;
    }
    std::string get(const std::string& rel) {
        std::ifstream in(root / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& rel) { return std::filesystem::exists(root / rel); }
};

}  // namespace test_support
