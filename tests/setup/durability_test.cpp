// What setup really asks of the host when it replaces its files, seen with
// strace: every new file reaches the disk before it takes the old one's place,
// and the folder after.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/setup_harness.h"

namespace setup_test {
namespace {

namespace fs = std::filesystem;

// A host path from strace -y: "/x/y" as a string, or fd<dir> with a name.
std::string joined(const std::string& dir_fd, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    std::smatch m;
    std::string dir = std::regex_search(dir_fd, m, std::regex("<([^>]*)>")) ? m[1].str() : "";
    return dir + "/" + name;
}

TEST(SetupDurability, EachNewFileIsSyncedBeforeItReplacesTheOldAndItsFolderAfter) {
    if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_FAIL() << "strace is not installed";
    // Leak checking cannot run under ptrace: the sanitizer build would fail for it.
    fs::path c = fresh_folder("durability");
    write_file(c / "ZEB.ENV", "410");
    write_file(c / "AUTOEXEC.BAT", "cls\r\n");
    fs::path log = c.parent_path() / "durability.strace";
    fs::path keys = c.parent_path() / "durability.keys";
    write_file(keys, "\n\n1");
    std::string cmd = "cd '" + c.string() + "' && ZEBPC_DRIVES='C=" + c.string() +
                      "' ASAN_OPTIONS=detect_leaks=0 strace -f -y -e trace=fsync,fdatasync,rename,renameat,renameat2 -o '" + log.string() + "' " +
                      ZEB_SETUP_BIN + " < '" + keys.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_EQ(read_file(c / "AUTOEXEC.BAT"), "cls\r\nzeb\r\n");

    std::ifstream in(log);
    std::vector<std::string> synced;  // host paths, in order
    std::vector<std::string> renamed_to;
    const std::regex fsync_re(R"(f(?:data)?sync\(\d+<([^>]*)>\)\s+= 0)");
    const std::regex rename_re(R"re(rename\("([^"]*)", "([^"]*)"\)\s+= 0)re");
    const std::regex renameat_re(R"re(renameat2?\((\d+<[^>]*>|AT_FDCWD[^,]*), "([^"]*)", (\d+<[^>]*>|AT_FDCWD[^,]*), "([^"]*)"[^)]*\)\s+= 0)re");
    int renames = 0;
    // The journal that makes the replacements one step is on the disk by name
    // (its folder synced after it) before the first of them.
    bool journal_synced = false, journal_named = false;
    std::string pending_folder;  // the folder whose sync must come before the next rename
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        std::string from, to;
        if (std::regex_search(line, m, fsync_re)) {
            synced.push_back(m[1]);
            if (m[1] == pending_folder) pending_folder.clear();
            if (m[1] == (c / "ZEBSETUP.$$$").string()) journal_synced = true;
            if (journal_synced && m[1] == c.string()) journal_named = true;
            continue;
        }
        if (std::regex_search(line, m, rename_re)) {
            from = m[1];
            to = m[2];
        } else if (std::regex_search(line, m, renameat_re)) {
            from = joined(m[1], m[2]);
            to = joined(m[3], m[4]);
        } else {
            continue;
        }
        ++renames;
        SCOPED_TRACE(from + " -> " + to);
        EXPECT_TRUE(journal_named) << "the journal's name may be lost at a power cut";
        EXPECT_EQ(pending_folder, "") << "the folder was not synced after the last replacement";
        EXPECT_NE(std::find(synced.begin(), synced.end(), from), synced.end()) << "not synced before it was put in place";
        pending_folder = fs::path(to).parent_path().string();
    }
    EXPECT_EQ(pending_folder, "") << "the folder was not synced after the last replacement";
    EXPECT_EQ(renames, 3);  // the backup, AUTOEXEC.BAT, ZEB.ENV
}

}  // namespace
}  // namespace setup_test
