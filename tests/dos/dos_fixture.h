// A temporary host folder as drive C, and a fresh machine around it for the DOS tests.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pc/dos_host.h"
#include "pc/machine.h"
#include "pc/pc.h"

// Call map() after reset_machine (which gives drive C back to the host's folder).
struct TempDrive {
    std::filesystem::path root;

    void map(char letter = 'C') {
        if (root.empty()) {
            char tmpl[] = "/tmp/zeb-dos-XXXXXX";
            ASSERT_NE(mkdtemp(tmpl), nullptr);
            root = tmpl;
        }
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

class DosDrive : public ::testing::Test, public TempDrive {
protected:
    void SetUp() override {
        pc::reset_machine();
        map();
    }
    void TearDown() override { remove(); }
};
