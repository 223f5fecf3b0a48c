// What setup leaves in ZEB.ENV, C:\AUTOEXEC.BAT and C:\AUTOEXEC.OLD, with the
// answers given through a pipe (a line feed is Enter).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "tests/support/setup_harness.h"

namespace setup_test {
namespace {

namespace fs = std::filesystem;

// One test's drive C on the host: a folder from fresh_folder, handed to setup through drive_env.
// Tests put files in, run setup and compare bytes. Loops build a Drive inside the body, so each
// case sets up its files anew.
struct Drive {
    fs::path c;
    std::set<std::string> kept;  // files of the user's own beside setup's
    explicit Drive(const std::string& name) : c(fresh_folder(name)) {}
    std::string file(const char* n) const { return read_file(c / n); }
    bool has(const char* n) const { return has_file(c / n); }
    void put(const char* n, const std::string& bytes) const { write_file(c / n, bytes); }
    // Mode 0444 takes the write bit from the owner too. Call it after put, which has to write the
    // same file.
    void read_only(const char* n) const { chmod((c / n).c_str(), 0444); }
    // Keys holds the answers to the three questions in order. "\n\n0" takes the first two defaults
    // and answers 0 to the third, with no Enter after the digit. The variables in more go to
    // drive_env along with the folder.
    Result setup(const std::string& keys, const Env& more = {}) const { return run_piped(drive_env(c, more), keys); }
    // Nothing but the three files setup may leave.
    void expect_no_scratch() const {
        // This looks at the top level of the folder and compares names by exact case. It passes
        // when one of the allowed files is absent, so a test that needs a file must check it
        // separately.
        for (const auto& e : fs::directory_iterator(c)) {
            std::string n = e.path().filename().string();
            EXPECT_TRUE(n == "ZEB.ENV" || n == "AUTOEXEC.BAT" || n == "AUTOEXEC.OLD" || kept.count(n)) << n << " left behind";
        }
    }
};

// Success tests look for this line in the output and failure tests for its absence, so it has to
// match what setup prints byte for byte.
const std::string DONE_LINE = "==================  青禾录系统设置完毕 ！ =================";

TEST(SetupFiles, FirstRunWithEnterStoresTheDefaultsAndAddsZeb) {
    Drive d("first_run");
    d.put("AUTOEXEC.BAT", "@echo off\r\npath c:\\dos\r\n");
    // Three Enters take the defaults 4, 1 and 1, stored as "411". With no earlier ZEB.ENV the 1
    // for auto-start counts as a change, so zeb is added and the old text goes to AUTOEXEC.OLD.
    Result r = d.setup("\n\n\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(DONE_LINE), std::string::npos);
    EXPECT_EQ(d.file("ZEB.ENV"), "411");
    EXPECT_EQ(d.file("AUTOEXEC.OLD"), "@echo off\r\npath c:\\dos\r\n");
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), "@echo off\r\npath c:\\dos\r\nzeb\r\n");
    d.expect_no_scratch();
}

TEST(SetupFiles, SecondRunLeavesAutoexecAndItsBackupAlone) {
    Drive d("second_run");
    d.put("AUTOEXEC.BAT", "path c:\\dos\r\n");
    ASSERT_EQ(d.setup("\n\n\n").exit_code, 0);
    // A marker replaces the first run's backup. The second run stores the same answers and changes
    // nothing, so a needless new backup would show as a lost marker.
    d.put("AUTOEXEC.OLD", "older backup\r\n");
    Result r = d.setup("\n\n\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(d.file("ZEB.ENV"), "411");
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), "path c:\\dos\r\nzeb\r\n");
    EXPECT_EQ(d.file("AUTOEXEC.OLD"), "older backup\r\n");
}

TEST(SetupFiles, TurningAutostartOffDropsOnlyWholeZebLines) {
    Drive d("remove");
    d.put("ZEB.ENV", "411");
    // Three lines go: zeb, ZEB and Zeb, whatever their case. "zeb " with a trailing space, "zebra"
    // and the last "zeb", which has no line end, are not whole zeb lines and stay.
    const std::string before = "@echo off\r\nzeb\r\nZEB\r\nprompt $p$g\r\nZeb\r\nzeb \r\nzebra\r\nzeb";
    d.put("AUTOEXEC.BAT", before);
    Result r = d.setup("\n\n0");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(d.file("ZEB.ENV"), "410");
    EXPECT_EQ(d.file("AUTOEXEC.OLD"), before);
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), "@echo off\r\nprompt $p$g\r\nzeb \r\nzebra\r\nzeb");
    d.expect_no_scratch();
}

TEST(SetupFiles, FirstRunWithAutostartOffOnlyMakesTheBackup) {
    Drive d("first_off");
    d.put("AUTOEXEC.BAT", "zeb\r\n");
    // No ZEB.ENV means no earlier auto-start answer, so 0 is not a change from 1 and the user's
    // own zeb line stays. The backup is still made.
    Result r = d.setup("\n\n0");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(d.file("ZEB.ENV"), "410");
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), "zeb\r\n");
    EXPECT_EQ(d.file("AUTOEXEC.OLD"), "zeb\r\n");
}

TEST(SetupFiles, ShortZebEnvOffersTheBuiltInDefaultsForWhatIsMissing) {
    struct Case {
        std::string stored;
        std::string shown;  // the three bracketed defaults
        // This depends on the stored third character, not on the default shown. "a0" shows [1] but
        // stores no third answer, so answering 1 adds zeb; "A01" already holds the 1, so nothing
        // is added.
        bool autoexec_patched;
    } cases[] = {
        {"", "[4][1][1]", true},
        {"9", "[9][1][1]", true},
        {"a0", "[a][0][1]", true},
        {"A00", "[A][0][0]", true},  // 0 -> 1 is a change
        {"A01", "[A][0][1]", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored);
        Drive d("short_env");
        d.put("ZEB.ENV", k.stored);
        d.put("AUTOEXEC.BAT", "cls\r\n");
        Result r = d.setup("\n\n1");
        EXPECT_EQ(r.exit_code, 0);
        std::string shown;
        // Each default is printed as "[4]" and two backspaces. The search stops at the "]", so the
        // three characters from at - 2 are the bracketed default, and adding 3 steps past the
        // match.
        for (size_t at = 0; (at = r.out.find("]\b\b", at)) != std::string::npos; at += 3) shown += r.out.substr(at - 2, 3);
        EXPECT_EQ(shown, k.shown);
        // Positions 1 and 4 of "[a][0][1]" are the first two defaults, taken with Enter; the third
        // character is the typed 1. Stored "a0" thus becomes "a01".
        EXPECT_EQ(d.file("ZEB.ENV"), k.shown.substr(1, 1) + k.shown.substr(4, 1) + "1");
        EXPECT_EQ(d.file("AUTOEXEC.BAT"), k.autoexec_patched ? "cls\r\nzeb\r\n" : "cls\r\n");
    }
}

// NUL bytes are what a crash may leave in place of a file's bytes: a damaged
// ZEB.ENV, whose places get the built-in defaults. Its auto-start answer is
// unknown, so C:\AUTOEXEC.BAT is made to agree with the new one either way.
TEST(SetupFiles, AZeroFilledZebEnvIsADamagedOneAndIsReplaced) {
    using namespace std::string_literals;
    for (const std::string& stored : {"41\0"s, "\0\0\0"s}) {
        for (const char* keys : {"\n\n1", "\n\n0"}) {
            SCOPED_TRACE(std::to_string(stored.size()) + " bytes, answered " + keys[2]);
            Drive d("zero_env");
            d.put("ZEB.ENV", stored);
            d.put("AUTOEXEC.BAT", "cls\r\nzeb\r\n");
            Result r = d.setup(keys);
            EXPECT_EQ(r.exit_code, 0) << r.out;
            std::string shown;
            for (size_t at = 0; (at = r.out.find("]\b\b", at)) != std::string::npos; at += 3) shown += r.out.substr(at - 2, 3);
            EXPECT_EQ(shown, "[4][1][1]");
            EXPECT_EQ(d.file("ZEB.ENV"), std::string("41") + keys[2]);
            EXPECT_EQ(d.file("AUTOEXEC.BAT"), keys[2] == '1' ? "cls\r\nzeb\r\nzeb\r\n" : "cls\r\n");
            d.expect_no_scratch();
        }
    }
}

// Under a literal reading of the steps each of these loses or damages data.

TEST(SetupFiles, FailedBackupNeverRewritesFromAnOlderBackup) {
    Drive d("stale_backup");
    d.put("ZEB.ENV", "411");
    d.put("AUTOEXEC.BAT", "path c:\\dos;c:\\new\r\nzeb\r\n");
    // The old backup lacks c:\new. If the run went on after the failed copy and filtered this file
    // into AUTOEXEC.BAT, that path entry would be lost.
    d.put("AUTOEXEC.OLD", "path c:\\dos\r\nzeb\r\n");
    d.read_only("AUTOEXEC.OLD");  // the copy cannot replace it
    Result r = d.setup("\n\n0");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("      无法备份 C:\\AUTOEXEC.BAT ，设置未能保存 ！\n"), std::string::npos);
    EXPECT_EQ(r.out.find(DONE_LINE), std::string::npos);
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), "path c:\\dos;c:\\new\r\nzeb\r\n");
    EXPECT_EQ(d.file("ZEB.ENV"), "411");
    d.expect_no_scratch();
}

TEST(SetupFiles, LongLinesAreKeptWhole) {
    Drive d("long_line");
    d.put("ZEB.ENV", "411");
    // A reader taking 159 characters at a time would see the tail "zeb\r\n" as a line of its own
    // and drop it. The 400 y's do the same job for a line spanning several such pieces.
    const std::string long_line = "set X=" + std::string(153, 'x') + "zeb\r\n";  // 159 characters, then zeb
    d.put("AUTOEXEC.BAT", long_line + "zeb\r\n" + std::string(400, 'y') + "\r\nzeb\r\n");
    EXPECT_EQ(d.setup("\n\n0").exit_code, 0);
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), long_line + std::string(400, 'y') + "\r\n");
}

TEST(SetupFiles, ZebGoesOnALineOfItsOwn) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::string after;
    } cases[] = {
        {"last line without line end", "path c:\\dos", "path c:\\dos\r\nzeb\r\n"},
        {"closing Ctrl+Z", "path c:\\dos\r\n\x1a", "path c:\\dos\r\nzeb\r\n\x1a"},
        {"Ctrl+Z after a last line without line end", "path c:\\dos\x1a", "path c:\\dos\r\nzeb\r\n\x1a"},
        {"empty file", "", "zeb\r\n"},
        {"no file", std::nullopt, "zeb\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Drive d("append");
        if (k.before) d.put("AUTOEXEC.BAT", *k.before);
        EXPECT_EQ(d.setup("\n\n\n").exit_code, 0);
        EXPECT_EQ(d.file("AUTOEXEC.BAT"), k.after);
        EXPECT_EQ(d.file("ZEB.ENV"), "411");
    }
}

// Yes and then no give C:\AUTOEXEC.BAT back byte for byte, whatever its shape:
// but for the user's own zeb lines, which no takes out, and a line end that zeb
// needed after a last line without one. zeb always lands where DOS reads it,
// before the first Ctrl+Z.
TEST(SetupFiles, YesThenNoGivesEveryShapeOfAutoexecBack) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string before;
        std::string with;   // after yes
        std::string after;  // after no
    } cases[] = {
        {"CR LF, a NUL byte", "@echo off\r\nset A=1\0X\r\n"s, "@echo off\r\nset A=1\0X\r\nzeb\r\n"s, "@echo off\r\nset A=1\0X\r\n"s},
        {"LF only", "@echo off\npath c:\\dos\n", "@echo off\npath c:\\dos\nzeb\n", "@echo off\npath c:\\dos\n"},
        {"mixed", "a\nb\r\nc\n\rd\r\n", "a\nb\r\nc\n\rd\r\nzeb\r\n", "a\nb\r\nc\n\rd\r\n"},
        {"final Ctrl+Z", "cls\r\n\x1a", "cls\r\nzeb\r\n\x1a", "cls\r\n\x1a"},
        {"mid-file Ctrl+Z, in a line", "cls\x1aold\r\nzeb\r\n", "cls\r\nzeb\r\n\x1aold\r\nzeb\r\n", "cls\r\n\x1aold\r\nzeb\r\n"},
        {"no final line end", "path c:\\dos", "path c:\\dos\r\nzeb\r\n", "path c:\\dos\r\n"},
        {"no final line end, LF only", "cls\npath", "cls\npath\nzeb\n", "cls\npath\n"},
        {"empty", "", "zeb\r\n", ""},
        {"user's own zeb lines", "ZEB\r\ncls\nZeb\nzeb \r\nzebra\r\n", "ZEB\r\ncls\nZeb\nzeb \r\nzebra\r\nzeb\r\n",
         "cls\nzeb \r\nzebra\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Drive d("yes_then_no");
        d.put("ZEB.ENV", "410");
        d.put("AUTOEXEC.BAT", k.before);
        ASSERT_EQ(d.setup("\n\n1").exit_code, 0);
        EXPECT_EQ(d.file("AUTOEXEC.BAT"), k.with);
        EXPECT_EQ(d.file("AUTOEXEC.OLD"), k.before);
        ASSERT_EQ(d.setup("\n\n0").exit_code, 0);
        EXPECT_EQ(d.file("AUTOEXEC.BAT"), k.after);
        EXPECT_EQ(d.file("ZEB.ENV"), "410");
    }
}

TEST(SetupFiles, UnwritableFileIsReportedAndNothingIsChanged) {
    struct Case {
        const char* name;
        const char* read_only;
        std::string message;
    } cases[] = {
        {"zeb.env", "ZEB.ENV", "      无法写入 zeb.env ，设置未能保存 ！\n"},
        {"autoexec.bat", "AUTOEXEC.BAT", "      无法修改 C:\\AUTOEXEC.BAT ，设置未能保存 ！\n"},
    };
    for (const Case& k : cases) {
        for (const char* keys : {"\n\n0", "\n\n1"}) {
            SCOPED_TRACE(std::string(k.name) + " answered " + keys[2]);
            Drive d("unwritable");
            // The stored third digit is the opposite of the answer, so both rounds ask for a real
            // change: one takes zeb out, the other puts it in.
            d.put("ZEB.ENV", keys[2] == '0' ? "411" : "410");
            d.put("AUTOEXEC.BAT", "path c:\\dos\r\nzeb\r\n");
            d.read_only(k.read_only);
            Result r = d.setup(keys);
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_NE(r.out.find("\n\n\n" + k.message), std::string::npos);
            EXPECT_EQ(r.out.find(DONE_LINE), std::string::npos);
            EXPECT_EQ(d.file("ZEB.ENV"), keys[2] == '0' ? "411" : "410");
            EXPECT_EQ(d.file("AUTOEXEC.BAT"), "path c:\\dos\r\nzeb\r\n");
            // Holds for both files: a run that fails must not leave a new backup either.
            EXPECT_FALSE(d.has("AUTOEXEC.OLD"));
            d.expect_no_scratch();
        }
    }
}

// The disk fills up after each number of operations in turn: whatever the
// moment, ZEB.ENV and C:\AUTOEXEC.BAT are both as before or both as after.
// A full disk, or a read that fails (the backup read back line by line included),
// at any moment: both files are all old or all new, never cut short.
TEST(SetupFiles, DiskFaultAtAnyMomentLeavesNoHalfWrittenFile) {
    std::string lines;
    for (int i = 0; i < 400; ++i) lines += "rem line " + std::to_string(i) + "\r\n";
    // The zeb line sits between two blocks of 5490 bytes, so before has 10985 bytes and after
    // 10980. A file cut short at any point matches neither.
    const std::string before = lines + "zeb\r\n" + lines;
    const std::string after = lines + lines;
    for (const char* fault : {"disk-full", "sector-not-found"}) {
        bool finished = false;
        for (int ops = 0; ops < 2000 && !finished; ++ops) {
            SCOPED_TRACE(std::string(fault) + " after " + std::to_string(ops));
            Drive d("disk_fault");
            d.put("ZEB.ENV", "411");
            d.put("AUTOEXEC.BAT", before);
            // For the seventh step of a sweep this gives "C:disk-full@6*1". Raising the count
            // moves the fault one operation later in each run.
            Result r = d.setup("\n\n0", {{"ZEBPC_FAULTS", "C:" + std::string(fault) + "@" + std::to_string(ops) + "*1"}});
            std::string env = d.file("ZEB.ENV"), bat = d.file("AUTOEXEC.BAT");
            bool unchanged = env == "411" && bat == before;
            bool changed = env == "410" && bat == after;
            // A ZEB.ENV that cannot be read at the start counts as none: no earlier
            // auto-start answer, so "0" changes nothing in AUTOEXEC.BAT.
            bool unread = std::string(fault) != "disk-full" && env == "410" && bat == before && r.exit_code == 0;
            ASSERT_TRUE(unchanged || changed || unread)
                << "ZEB.ENV " << env << ", AUTOEXEC.BAT of " << bat.size() << " bytes";
            // The exit code must agree with the files: 0 when both are new, 1 when both are old.
            // The unread case has already been checked for 0.
            if (!unread) {
                EXPECT_EQ(r.exit_code, changed ? 0 : 1);
            }
            // The sweep ends at the first run after ops 0 that stores everything and exits with 0.
            // Reaching 2000 without one fails the check below.
            finished = changed && r.exit_code == 0 && ops > 0;
        }
        EXPECT_TRUE(finished);
    }
}

// Files of the user's own that look like scratch files are never read, written
// or deleted, and the answers of a run are saved and take effect as asked.
TEST(SetupFiles, FilesNamedLikeScratchFilesAreNeitherReadNorTouched) {
    Drive d("foreign_scratch");
    d.kept = {"ZEB.$$$", "AUTOEXEC.$$$", "TMP", "ZEBTMP1.$$$", "ZEBTMP2.$$$"};
    // If setup took one of these for the earlier answers, auto-start would seem to be on already
    // and zeb would not be added, which the AUTOEXEC.BAT check would catch.
    for (const std::string& n : d.kept) d.put(n.c_str(), "411");  // a stray old scratch holds answers
    d.put("AUTOEXEC.BAT", "path c:\\dos\r\n");
    Result r = d.setup("\n\n\n");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(d.file("ZEB.ENV"), "411");
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), "path c:\\dos\r\nzeb\r\n");
    EXPECT_EQ(d.file("AUTOEXEC.OLD"), "path c:\\dos\r\n");
    for (const std::string& n : d.kept) EXPECT_EQ(d.file(n.c_str()), "411") << n;
    d.expect_no_scratch();
}

TEST(SetupFiles, AFileOfSomeoneElsesUnderTheJournalsNameStopsTheRunUntouched) {
    Drive d("foreign_journal");
    d.kept = {"ZEBSETUP.$$$"};
    d.put("ZEBSETUP.$$$", "my own notes\r\n");
    d.put("ZEB.ENV", "410");
    d.put("AUTOEXEC.BAT", "cls\r\n");
    // Answering 1 over a stored 410 would normally change both files, so their old contents show
    // that the run stopped before storing.
    Result r = d.setup("\n\n1");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("zebsetup.$$$ 不是本程序的文件，设置未能保存 ！"), std::string::npos) << r.out;
    EXPECT_EQ(d.file("ZEBSETUP.$$$"), "my own notes\r\n");
    EXPECT_EQ(d.file("ZEB.ENV"), "410");
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), "cls\r\n");
    d.expect_no_scratch();
}

// A journal that never reached the disk whole (its length kept but zeros for
// its bytes, as some file systems leave one after a power cut, or cut short)
// was never committed: nothing had been staged, so it is discarded.
TEST(SetupFiles, AJournalThatNeverReachedTheDiskIsDiscarded) {
    std::string journal;
    for (int op = 0; op < 200 && journal.empty(); ++op) {
        Drive d("journal_source");
        d.put("ZEB.ENV", "410");
        d.put("AUTOEXEC.BAT", "cls\r\n");
        Result r = d.setup("\n\n1", {{"ZEBPC_FAULTS", "C:power-off@" + std::to_string(op)}});
        ASSERT_EQ(r.exit_code, 128 + 9) << r.out;
        if (d.has("ZEBSETUP.$$$")) journal = d.file("ZEBSETUP.$$$");
    }
    ASSERT_GT(journal.size(), 20u);
    const size_t half = journal.size() / 2;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"zeros", std::string(journal.size(), '\0')},
        {"zeros of a whole block", std::string(4096, '\0')},
        {"half, then zeros", journal.substr(0, half) + std::string(journal.size() - half, '\0')},
        {"cut short", journal.substr(0, half)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Drive d("torn_journal");
        d.put("ZEB.ENV", "410");
        d.put("AUTOEXEC.BAT", "cls\r\n");
        d.put("ZEBSETUP.$$$", k.bytes);
        Result r = d.setup("\n\n1");
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(d.file("ZEB.ENV"), "411");
        EXPECT_EQ(d.file("AUTOEXEC.BAT"), "cls\r\nzeb\r\n");
        d.expect_no_scratch();
    }
}

// Only a file can be setup's journal: a folder, a pipe or a link that leads
// nowhere under its name is someone else's, and stops the run untouched.
TEST(SetupFiles, SomethingNotAFileUnderTheJournalsNameStopsTheRunUntouched) {
    struct Case {
        const char* name;
        bool (*make)(const fs::path&);
    } cases[] = {
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }},
        {"pipe", [](const fs::path& p) { return mkfifo(p.c_str(), 0666) == 0; }},
        {"link to /dev/null", [](const fs::path& p) { return symlink("/dev/null", p.c_str()) == 0; }},
        {"link loop", [](const fs::path& p) { return symlink(p.filename().c_str(), p.c_str()) == 0; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Drive d("journal_not_a_file");
        d.kept = {"ZEBSETUP.$$$"};
        d.put("ZEB.ENV", "410");
        d.put("AUTOEXEC.BAT", "cls\r\n");
        ASSERT_TRUE(k.make(d.c / "ZEBSETUP.$$$"));
        auto kind = fs::symlink_status(d.c / "ZEBSETUP.$$$").type();
        Result r = d.setup("\n\n1");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.out.find("zebsetup.$$$ 不是本程序的文件，设置未能保存 ！"), std::string::npos) << r.out;
        EXPECT_EQ(fs::symlink_status(d.c / "ZEBSETUP.$$$").type(), kind);
        EXPECT_EQ(d.file("ZEB.ENV"), "410");
        EXPECT_EQ(d.file("AUTOEXEC.BAT"), "cls\r\n");
        d.expect_no_scratch();
    }
}

TEST(SetupFiles, EveryByteOfTheOtherLinesSurvivesTakingZebOut) {
    Drive d("nul_byte");
    d.put("ZEB.ENV", "411");
    using namespace std::string_literals;
    const std::string keep = "SET A=1\0X\r\nPATH C:\\\r\nlone\rcr\r\nbare lf\n"s;
    // What follows the first Ctrl+Z DOS never reads: kept as it is, zeb or not.
    const std::string unread = "\x1a mid\nzeb\r\n"s;
    d.put("AUTOEXEC.BAT", keep + "zeb\r\n" + unread);
    ASSERT_EQ(d.setup("\n\n0").exit_code, 0);
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), keep + unread);
}

// The backup is only needed when C:\AUTOEXEC.BAT changes; one that cannot be
// written then costs no answers.
TEST(SetupFiles, AnUnneededBackupThatCannotBeWrittenDoesNotStopTheAnswers) {
    Drive d("readonly_backup");
    d.put("AUTOEXEC.BAT", "cls\r\n");
    d.put("AUTOEXEC.OLD", "older\r\n");
    d.read_only("AUTOEXEC.OLD");
    // With no ZEB.ENV, 0 is no change, so AUTOEXEC.BAT needs no rewrite. In the stale backup test
    // the same read-only file stops the run, because there a zeb line has to go.
    Result r = d.setup("\n\n0");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(d.file("ZEB.ENV"), "410");
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), "cls\r\n");
    EXPECT_EQ(d.file("AUTOEXEC.OLD"), "older\r\n");
    d.expect_no_scratch();
}

// A backup that is the same host file as C:\AUTOEXEC.BAT is never written
// through: both keep what they must.
TEST(SetupFiles, ABackupHardLinkedToAutoexecKeepsBothFiles) {
    Drive d("linked_backup");
    d.put("ZEB.ENV", "410");
    d.put("AUTOEXEC.BAT", "path c:\\dos\r\n");
    // Both names now lead to the same bytes, so writing in place through either would change both.
    // Different contents afterwards require that the run has split them into two files.
    ASSERT_EQ(link((d.c / "AUTOEXEC.BAT").c_str(), (d.c / "AUTOEXEC.OLD").c_str()), 0);
    ASSERT_EQ(d.setup("\n\n1").exit_code, 0);
    EXPECT_EQ(d.file("AUTOEXEC.BAT"), "path c:\\dos\r\nzeb\r\n");
    EXPECT_EQ(d.file("AUTOEXEC.OLD"), "path c:\\dos\r\n");
}

}  // namespace
}  // namespace setup_test
