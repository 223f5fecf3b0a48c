// What setup really asks of the host when it replaces its files, seen with
// strace: every new file reaches the disk before it takes the old one's place,
// and the folder after. And the same seen without strace: a failure of the
// operation that follows each write of a file setup stages (the commit that
// puts it on the disk) stops the change before anything is replaced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/setup_harness.h"
#include "tests/support/strace_log.h"
#include "tests/support/sync_faults.h"

namespace setup_test {
namespace {

namespace fs = std::filesystem;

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
    int renames = 0;
    // The journal that makes the replacements one step is on the disk by name
    // (its folder synced after it) before the first of them.
    bool journal_synced = false, journal_named = false;
    std::string pending_folder;  // the folder whose sync must come before the next rename
    for (std::string line; std::getline(in, line);) {
        std::string from, to;
        if (std::string path = test_support::synced_path(line); !path.empty()) {
            synced.push_back(path);
            if (path == pending_folder) pending_folder.clear();
            if (path == (c / "ZEBSETUP.$$$").string()) journal_synced = true;
            if (journal_synced && path == c.string()) journal_named = true;
            continue;
        }
        if (!test_support::renamed_paths(line, from, to)) continue;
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

// A sync the disk fails, a new file's or the folder's after a replacement, is
// a step that failed: setup never says it is
// done, keeps its journal while anything is replaced, and the next run puts
// everything right. Found without strace: the host's syncs fail on request.
TEST(SetupDurability, AnySyncThatFailsIsAFailedStepAndTheNextRunFinishes) {
    const std::string done = "设置完毕";
    for (const char* which : {".", "ZEBSETUP.$$$", "ZEBTMP1.$$$", "ZEBTMP2.$$$", "ZEBTMP3.$$$"}) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(which) + ", sync " + std::to_string(nth));
            fs::path c = fresh_folder("failing_sync");
            write_file(c / "ZEB.ENV", "410");
            write_file(c / "AUTOEXEC.BAT", "cls\r\n");
            fs::path log = c.parent_path() / "failing_sync.log";
            fs::remove(log);
            // Where the file does not exist yet, its name is watched as it will be.
            fs::path watched = std::string(which) == "." ? c : c / which;
            Result r = run_piped(drive_env(c, test_support::preload_env(watched, nth, log)), "\n\n1");
            const std::string syncs = fs::exists(log) ? read_file(log) : "";
            if (syncs.find("EIO") == std::string::npos) {  // past the last sync
                EXPECT_EQ(r.exit_code, 0) << r.out;
                EXPECT_GT(nth, 1) << "never synced";
                break;
            }
            EXPECT_NE(r.exit_code, 0) << r.out;
            EXPECT_EQ(r.out.find(done), std::string::npos) << r.out;
            const bool changed = read_file(c / "AUTOEXEC.BAT") != "cls\r\n" || read_file(c / "ZEB.ENV") != "410";
            if (changed) {
                EXPECT_TRUE(has_file(c / "ZEBSETUP.$$$")) << "a replacement began and nothing tells the next run";
            }
            Result next = run_piped(drive_env(c), "\n\n1");
            EXPECT_EQ(next.exit_code, 0) << next.out;
            EXPECT_EQ(read_file(c / "AUTOEXEC.BAT"), "cls\r\nzeb\r\n");
            EXPECT_EQ(read_file(c / "ZEB.ENV"), "411");
            EXPECT_FALSE(has_file(c / "ZEBSETUP.$$$"));
        }
    }
}

bool is_staged(const std::string& name) { return name == "ZEBSETUP.$$$" || name.rfind("ZEBTMP", 0) == 0; }

std::map<std::string, std::string> staged_files(const fs::path& c) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(c))
        if (is_staged(e.path().filename().string())) files[e.path().filename().string()] = read_file(e.path());
    return files;
}

TEST(SetupDurability, AFailedCommitOfAnyStagedFileStopsTheChangeBeforeAnythingIsReplaced) {
    fs::path c = fresh_folder("commit_faults");
    auto arrange = [&] {
        fs::remove_all(c);
        fs::create_directories(c);
        write_file(c / "ZEB.ENV", "410");
        write_file(c / "AUTOEXEC.BAT", "cls\r\n");
    };
    // Killed before each operation in turn: after which ones a staged file has
    // just taken new bytes.
    std::vector<int> after_writes;
    std::map<std::string, std::string> last;
    for (int op = 0;; ++op) {
        arrange();
        Result r = run_piped(drive_env(c, {{"ZEBPC_FAULTS", "C:power-off@" + std::to_string(op)}}), "\n\n1");
        if (r.exit_code != 128 + 9) break;
        std::map<std::string, std::string> now = staged_files(c);
        for (const auto& [name, bytes] : now) {
            auto before = last.find(name);
            if (!bytes.empty() && (before == last.end() || before->second != bytes)) {
                after_writes.push_back(op);
                break;
            }
        }
        last = now;
    }
    ASSERT_GE(after_writes.size(), 4u);  // the journal, two new files, the journal committed
    for (int op : after_writes) {
        SCOPED_TRACE("a failure at operation " + std::to_string(op));
        arrange();
        Result r = run_piped(drive_env(c, {{"ZEBPC_FAULTS", "C:general-failure@" + std::to_string(op) + "*1"}}), "\n\n1");
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_EQ(read_file(c / "ZEB.ENV"), "410");
        EXPECT_EQ(read_file(c / "AUTOEXEC.BAT"), "cls\r\n");
        EXPECT_FALSE(has_file(c / "AUTOEXEC.OLD"));
        Result again = run_piped(drive_env(c), "\n\n1");
        EXPECT_EQ(again.exit_code, 0) << again.out;
        EXPECT_EQ(read_file(c / "AUTOEXEC.BAT"), "cls\r\nzeb\r\n");
        EXPECT_TRUE(staged_files(c).empty());
    }
}

}  // namespace
}  // namespace setup_test
