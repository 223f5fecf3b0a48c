// A file setup must replace that cannot take a new file (a link out of the
// drive, to a device or in a loop, a folder, a pipe, an immutable file, another
// user's file in a sticky folder): setup says which file and what is wrong with it,
// changes nothing, and ends with 1; once the obstacle is gone the next run
// completes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "tests/support/obstacles.h"
#include "tests/support/run_program.h"
#include "tests/support/setup_harness.h"

namespace setup_test {
namespace {

namespace fs = std::filesystem;
using test_support::Obstacle;

// What a folder holds, links and folders as what they are, with what the links
// of the obstacles lead to outside it.
std::map<std::string, std::string> listing(const fs::path& dir) {
    std::map<std::string, std::string> l;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (e.is_symlink()) {
            fs::path to = fs::read_symlink(e.path());
            std::error_code ec;
            l[n] = "link to " + to.string() + (fs::is_regular_file(e.path(), ec) && to.is_absolute() ? ": " + read_file(to) : "");
        } else if (e.is_directory()) {
            l[n] = "folder";
        } else if (!e.is_regular_file()) {
            l[n] = "no file";  // a pipe is never opened: it would wait for a writer
        } else {
            l[n] = read_file(e.path());
        }
    }
    return l;
}

Result run_setup(const fs::path& c, const std::string& keys, bool as_nobody) {
    if (!as_nobody) return run_piped(drive_env(c), keys);
    e2e::RunResult r = e2e::run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", ZEB_SETUP_BIN},
                                drive_env(c), c, keys);
    return Result{r.exit_code, r.out, r.err};
}

const std::string ASTRAY = "是指向驱动器外或无目标的链接，不能替换";
const std::string FOLDER = "是目录，不能替换";
const std::string LOCKED = "已被锁定，不能替换";
const std::string OTHERS = "属于其他用户，所在目录不许替换";
const std::string NOT_A_FILE = "不是普通文件，不能替换";

struct Case {
    const char* file;
    Obstacle obstacle;
    std::string why;
};
const Case CASES[] = {
    {"ZEB.ENV", Obstacle::LinkOut, ASTRAY},
    {"ZEB.ENV", Obstacle::LinkToDevNull, ASTRAY},
    {"ZEB.ENV", Obstacle::LinkLoop, ASTRAY},
    {"ZEB.ENV", Obstacle::LinkToNothing, ASTRAY},
    {"ZEB.ENV", Obstacle::Folder, FOLDER},
    {"ZEB.ENV", Obstacle::Pipe, NOT_A_FILE},
    {"ZEB.ENV", Obstacle::Immutable, LOCKED},
    {"ZEB.ENV", Obstacle::OthersInSticky, OTHERS},
    {"AUTOEXEC.BAT", Obstacle::LinkOut, ASTRAY},
    {"AUTOEXEC.BAT", Obstacle::Pipe, NOT_A_FILE},
    {"AUTOEXEC.BAT", Obstacle::Immutable, LOCKED},
    {"AUTOEXEC.BAT", Obstacle::OthersInSticky, OTHERS},
    {"AUTOEXEC.OLD", Obstacle::LinkOut, ASTRAY},
    {"AUTOEXEC.OLD", Obstacle::LinkToDevNull, ASTRAY},
    {"AUTOEXEC.OLD", Obstacle::LinkLoop, ASTRAY},
    {"AUTOEXEC.OLD", Obstacle::LinkToNothing, ASTRAY},
    {"AUTOEXEC.OLD", Obstacle::Folder, FOLDER},
    {"AUTOEXEC.OLD", Obstacle::LinkToFolder, FOLDER},
    {"AUTOEXEC.OLD", Obstacle::Immutable, LOCKED},
    {"AUTOEXEC.OLD", Obstacle::OthersInSticky, OTHERS},
};

std::string shown_name(const std::string& file) { return file == "ZEB.ENV" ? "zeb.env" : "C:\\" + file; }

// Once the obstacle is gone the next run completes: the files a clean run
// leaves, and nothing beside them.
void expect_next_run_completes(const fs::path& c, bool as_nobody) {
    Result again = run_setup(c, "\n\n1", as_nobody);
    EXPECT_EQ(again.exit_code, 0) << again.out;
    EXPECT_EQ(read_file(c / "ZEB.ENV"), "411");
    EXPECT_EQ(read_file(c / "AUTOEXEC.BAT"), "cls\r\nzeb\r\n");
    EXPECT_EQ(read_file(c / "AUTOEXEC.OLD"), "cls\r\n");
    EXPECT_EQ(listing(c).size(), 3u) << "files left beside setup's";
}

TEST(SetupObstacles, AFileThatCannotBeReplacedIsNamedAndNothingChangesUntilItIsPutRight) {
    for (const Case& k : CASES) {
        SCOPED_TRACE(std::string(k.file) + ": " + test_support::obstacle_name(k.obstacle));
        fs::path c = fresh_folder("obstacle");
        write_file(c / "ZEB.ENV", "410");
        write_file(c / "AUTOEXEC.BAT", "cls\r\n");
        write_file(c / "AUTOEXEC.OLD", "older\r\n");
        if (!test_support::place_obstacle(c, k.file, k.obstacle)) {
            std::printf("skipped %s: the host cannot make %s\n", k.file, test_support::obstacle_name(k.obstacle));
            continue;
        }
        const bool as_nobody = k.obstacle == Obstacle::OthersInSticky;
        const auto before = listing(c);
        Result r = run_setup(c, "\n\n1", as_nobody);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_NE(r.out.find("      " + shown_name(k.file) + " " + k.why + "，设置未能保存 ！\n"), std::string::npos) << r.out;
        EXPECT_TRUE(listing(c) == before) << "the drive changed";

        test_support::clear_obstacle(c, k.file, k.obstacle);
        expect_next_run_completes(c, as_nobody);
        fs::permissions(c, fs::perms::owner_all, fs::perm_options::replace);
    }
}

// The backup is needed only when C:\AUTOEXEC.BAT changes: one that cannot be
// replaced then is left as it is and costs no answers.
TEST(SetupObstacles, AnUnneededBackupThatCannotBeReplacedIsLeftAlone) {
    for (const Case& k : CASES) {
        if (std::string(k.file) != "AUTOEXEC.OLD") continue;
        SCOPED_TRACE(test_support::obstacle_name(k.obstacle));
        fs::path c = fresh_folder("unneeded_backup");
        write_file(c / "AUTOEXEC.BAT", "cls\r\n");
        write_file(c / "AUTOEXEC.OLD", "older\r\n");
        if (!test_support::place_obstacle(c, k.file, k.obstacle)) continue;
        const bool as_nobody = k.obstacle == Obstacle::OthersInSticky;
        auto want = listing(c);
        Result r = run_setup(c, "\n\n0", as_nobody);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        want["ZEB.ENV"] = "410";
        EXPECT_TRUE(listing(c) == want);
        test_support::clear_obstacle(c, k.file, k.obstacle);
        fs::permissions(c, fs::perms::owner_all, fs::perm_options::replace);
    }
}

// A link inside the drive that makes one of setup's names reach another (a
// target, or the journal setup is about to write): replacing one would replace
// or delete the other, losing the backup, the user's C:\AUTOEXEC.BAT or the
// journal itself. Setup names the files and changes nothing; without the link
// the next run completes.
TEST(SetupObstacles, TwoOfSetupsNamesThatReachOneFileAreNamedAndNothingChanges) {
    const struct {
        const char* link;
        const char* to;
        const char* message;  // the two names setup gives
    } cases[] = {
        {"ZEB.ENV", "AUTOEXEC.BAT", "zeb.env 与 C:\\AUTOEXEC.BAT"},
        {"ZEB.ENV", "AUTOEXEC.OLD", "zeb.env 与 C:\\AUTOEXEC.OLD"},
        {"ZEB.ENV", "ZEBSETUP.$$$", "zeb.env 与 zebsetup.$$$"},
        {"AUTOEXEC.OLD", "AUTOEXEC.BAT", "C:\\AUTOEXEC.BAT 与 C:\\AUTOEXEC.OLD"},
        {"AUTOEXEC.OLD", "ZEBSETUP.$$$", "C:\\AUTOEXEC.OLD 与 zebsetup.$$$"},
        {"AUTOEXEC.BAT", "AUTOEXEC.OLD", "C:\\AUTOEXEC.BAT 与 C:\\AUTOEXEC.OLD"},
        {"AUTOEXEC.BAT", "./ZEB.ENV", "zeb.env 与 C:\\AUTOEXEC.BAT"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.link) + " -> " + k.to);
        fs::path c = fresh_folder("same_file");
        write_file(c / "ZEB.ENV", "410");
        write_file(c / "AUTOEXEC.BAT", "cls\r\n");
        write_file(c / "AUTOEXEC.OLD", "older\r\n");
        fs::remove(c / k.link);
        fs::create_symlink(k.to, c / k.link);
        const auto before = listing(c);
        Result r = run_setup(c, "411", false);
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_NE(r.out.find("      " + std::string(k.message) + " 是同一个文件，不能替换，设置未能保存 ！\n"), std::string::npos) << r.out;
        EXPECT_TRUE(listing(c) == before) << "the drive changed";

        fs::remove(c / k.link);
        write_file(c / k.link, std::string(k.link) == "ZEB.ENV" ? "410" : "cls\r\n");
        expect_next_run_completes(c, false);
    }
}

// A backup nothing needs (the first run, auto-start off: C:\AUTOEXEC.BAT does
// not change) that reaches the journal is left out, as one that cannot be
// replaced is, and the answers are saved.
TEST(SetupObstacles, AnUnneededBackupThatReachesTheJournalIsLeftAlone) {
    fs::path c = fresh_folder("same_file_unneeded");
    write_file(c / "AUTOEXEC.BAT", "cls\r\n");
    fs::create_symlink("ZEBSETUP.$$$", c / "AUTOEXEC.OLD");
    auto want = listing(c);
    Result r = run_setup(c, "\n\n0", false);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    want["ZEB.ENV"] = "410";
    EXPECT_TRUE(listing(c) == want);
}

// The same link made between a run killed once its change was committed and the
// next run, which would otherwise put ZEB.ENV's new bytes, or its old ones,
// over C:\AUTOEXEC.BAT: the next run touches none of the files, names both and
// says the change is unfinished; without the link the run after completes it.
TEST(SetupObstacles, ALinkMadeAfterAKillBetweenTwoOfSetupsNamesStopsTheRecovery) {
    fs::path c = fresh_folder("same_file_after_kill");
    const std::string journal = (c / "ZEBSETUP.$$$").string();
    bool committed = false;
    for (int op = 0; !committed && op < 200; ++op) {
        write_file(c / "ZEB.ENV", "410");
        write_file(c / "AUTOEXEC.BAT", "cls\r\n");
        Result k = run_piped(drive_env(c, {{"ZEBPC_FAULTS", "C:power-off@" + std::to_string(op)}}), "411");
        ASSERT_EQ(k.exit_code, 128 + 9) << "never killed after the commit: " << k.out;
        const std::string j = has_file(journal) ? read_file(journal) : "";
        committed = j.size() > 11 && j[11] == 'C' && read_file(c / "ZEB.ENV") == "410";
        if (!committed)
            for (const auto& e : fs::directory_iterator(c)) fs::remove(e.path());
    }
    ASSERT_TRUE(committed);
    fs::remove(c / "ZEB.ENV");
    fs::create_symlink("AUTOEXEC.BAT", c / "ZEB.ENV");
    const auto before = listing(c);
    Result r = run_setup(c, "411", false);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_NE(r.out.find("      zeb.env 与 C:\\AUTOEXEC.BAT 是同一个文件，不能替换，设置尚未全部完成"), std::string::npos) << r.out;
    EXPECT_TRUE(listing(c) == before) << "the drive changed";

    fs::remove(c / "ZEB.ENV");
    expect_next_run_completes(c, false);
}

}  // namespace
}  // namespace setup_test
