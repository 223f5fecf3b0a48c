// A fresh machine whose drive C is an empty temporary host folder.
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

class DosDrive : public ::testing::Test {
protected:
    std::filesystem::path root;

    void SetUp() override {
        pc::reset_machine();
        char tmpl[] = "/tmp/zeb-dos-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        ASSERT_TRUE(pc::dos_map_drive('C', root.string()));
    }
    void TearDown() override {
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
