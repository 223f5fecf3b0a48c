// ZEB.ENV read from and written to DOS text streams on an emulated drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/dos.h"
#include "pc/dos_host.h"
#include "pc/machine.h"
#include "settings/envformat/zeb_env.h"
#include "tests/support/folders.h"

namespace {

namespace fs = std::filesystem;

// Maps a fresh host folder as drive C for each test. put() and stored() reach ZEB.ENV through the
// host, while the tests open it through the emulated DOS calls, so the two sides check each other.
class ZebEnv : public testing::Test {
protected:
    fs::path c;
    void SetUp() override {
        pc::reset_machine();
        c = test_support::unique_folder("envformat");
        ASSERT_TRUE(pc::dos_map_drive('C', c.string()));
    }
    void TearDown() override { fs::remove_all(c); }
    // Binary mode keeps CR LF and Ctrl+Z as given, and the temporary stream closes at the end of
    // the statement, so the bytes are on disk before DOS opens the file.
    void put(const std::string& bytes) { std::ofstream(c / "ZEB.ENV", std::ios::binary) << bytes; }
    std::string stored() {
        std::ifstream in(c / "ZEB.ENV", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ZebEnv, ReadsUpToThreeCharactersAsTextAndLeavesTheRest) {
    struct Case {
        std::string file;
        int16_t count;
        int16_t got;
        std::string codes;  // after a read into "---"
    } cases[] = {
        {"411", 3, 3, "411"},   {"a01xyz", 3, 3, "a01"}, {"9", 3, 1, "9--"}, {"", 3, 0, "---"},
        {"4\r\n1", 3, 3, "4\n1"},  // CR LF is one line end in text mode
        {"\x1a" "11", 3, 0, "---"},  // Ctrl+Z ends a text file
        {"91", 2, 2, "91-"},       {"911", 2, 2, "91-"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.file));
        put(k.file);
        pc::DosFile* f = pc::dos_fopen("c:\\zeb.env", "r");
        ASSERT_NE(f, nullptr);
        // The array has no terminating null; the dashes show which places a short read left
        // untouched.
        char codes[3] = {'-', '-', '-'};
        EXPECT_EQ(read_zeb_env(f, codes, k.count), k.got);
        EXPECT_EQ(std::string(codes, 3), k.codes);
        pc::dos_fclose(f);
    }
}

// The old contents are longer than the new, so a leftover tail, a line end or a terminating null
// would show.
TEST_F(ZebEnv, WritesExactlyThreeCharactersWithoutLineEnd) {
    put("old contents");
    pc::DosFile* f = pc::dos_fopen("c:\\zeb.env", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(write_zeb_env(f, "A01"), 0);
    EXPECT_EQ(pc::dos_fclose(f), 0);
    EXPECT_EQ(stored(), "A01");
}

TEST_F(ZebEnv, AFullDiskFailsTheWrite) {
    pc::DosFile* f = pc::dos_fopen("c:\\zeb.env", "w");
    ASSERT_NE(f, nullptr);
    // The fault is set after the open, so that it meets the write. write_zeb_env itself must
    // return -1 and not leave the error to come out at the close.
    pc::DosFault full;
    full.kind = pc::DosFaultKind::DiskFull;
    pc::dos_inject_fault(full);
    EXPECT_EQ(write_zeb_env(f, "411"), -1);
    pc::dos_fclose(f);
}

// Trying all 256 byte values also covers those that are negative where char is signed. Accepted
// characters are collected in ascending order, which puts A before a.
TEST(ZebEnvCodes, AcceptExactlyTheListedValues) {
    std::string system, display, autostart;
    for (int b = 0; b < 256; ++b) {
        char c = char(b);
        if (is_system_code(c)) system += c;
        if (is_display_code(c)) display += c;
        if (is_autostart_code(c)) autostart += c;
    }
    EXPECT_EQ(system, "0123456789Aa");
    EXPECT_EQ(display, "01");
    EXPECT_EQ(autostart, "01");
}

}  // namespace
