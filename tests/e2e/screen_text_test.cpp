// The screen as text in headless runs: snap:FILE.txt and ZEBPC_SNAPSHOT=FILE.txt
// of envset, and setup's console.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/envset_fixture.h"

namespace e2e {
namespace {

// The rows of a text snapshot that are not blank, with their row numbers.
std::vector<std::string> shown_rows(const std::string& text) {
    // The row number goes in front of the text, so comparing two lists checks where each line
    // stands as well as what it says. A text whose rows 0 and 1 are blank and whose row 2 is "AB"
    // gives the single entry "2:AB".
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string line;
    // r counts blank rows too, although they are dropped from the result; without that, a screen
    // shifted down by a row would still compare equal.
    for (int r = 0; std::getline(in, line); ++r) {
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "row " << r << " keeps trailing blanks";
        if (!line.empty()) rows.push_back(std::to_string(r) + ":" + line);
    }
    return rows;
}

// The rows start with a bare colon because the dialog stands at a different height on each
// adapter: rows_from puts in the numbers, from 7 on VGA and from 4 on EGA.
const std::vector<std::string> DIALOG = {
    ":                                  环 境 设 定",
    ":                   卡片库驱动器号   Ｃ",
    ":                   卡片库的目录名   ZEBDATA",
    ":                    工作驱动器号    Ｃ",
};

// The rows expected, each "R:TEXT"; a row given as ":TEXT" is the one after the row before it.
std::vector<std::string> rows_from(int first, const std::vector<std::string>& rows) {
    // With first = 7 the four DIALOG rows become 7 to 10. An explicit number restarts the count:
    // after "0:..." and "7:...", a row ":..." becomes 8. Each row must begin with a colon or a
    // number, since std::stoi throws on anything else.
    std::vector<std::string> out;
    int r = first;
    for (const std::string& s : rows) {
        if (s[0] == ':') {
            out.push_back(std::to_string(r++) + s);
        } else {
            out.push_back(s);
            // std::stoi stops at the colon, so only the row number in front of the text is read.
            r = std::stoi(s) + 1;
        }
    }
    return out;
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ScreenText : Envset {};

TEST_F(ScreenText, EveryScreenReadsAsItsText) {
    // The hint has a row number of its own because it does not follow directly on the dialog: row
    // 22 on VGA, row 17 on EGA.
    const std::string dialog_vga_hint = "22:  BS  前一个  SPC 后一个";
    struct Case {
        const char* what;
        std::string zeb_env;
        std::string keys;  // snap:S.txt where the screen is read
        // Also decides the exit code expected below: a case with an empty env must end with 0, one
        // with an entry here with 3.
        std::map<std::string, std::string> env;
        std::vector<std::string> rows;
    };
    // Home cuts the name from the cursor to its end. Pressed at the first character it empties the
    // name, which lets the fourth case type a new one and makes Enter in the fifth bring up the
    // message box.
    std::vector<Case> cases = {
        {"the dialog on VGA", "411", "snap:S.txt Esc", {}, join(rows_from(7, DIALOG), {dialog_vga_hint})},
        {"the dialog on EGA", "401", "snap:S.txt Esc", {}, join(rows_from(4, DIALOG), {"17:  BS  前一个  SPC 后一个"})},
        {"the drive stepped, the editor open", "411", "Space Down Enter snap:S.txt Esc Esc", {},
         rows_from(0, {"0:                                                   插入    1  行    7／24   列",
                       "7:                                  环 境 设 定", ":                   卡片库驱动器号   Ｄ",
                       ":                   卡片库的目录名   ZEBDATA", ":                    工作驱动器号    Ｃ"})},
        {"Chinese typed in the editor, the cursor on it", "411", "Down Enter Home \"卡片\" Left snap:S.txt Esc Esc Esc", {},
         rows_from(0, {"0:                                                   插入    1  行    4／24   列",
                       "7:                                  环 境 设 定", ":                   卡片库驱动器号   Ｃ",
                       ":                   卡片库的目录名   卡片", ":                    工作驱动器号    Ｃ"})},
        {"the message box", "411", "Down Enter Home Enter snap:S.txt Esc Esc Esc", {},
         join(rows_from(7, {":                                  环 境 设 定", ":                   卡片库驱动器号   Ｃ",
                            ":                   卡片库的目录名", ":                    工作驱动器号    Ｃ"}),
              {"14:                                     错误", "15:                                  目录有问题",
               "17:                                   ESC:返回"})},
        {"the critical-error box", "411", "Tab snap:S.txt", {{"ZEBPC_FAULTS", "C:write-protected"}},
         join(rows_from(7, {":                                  环 境 设 定", ":                   卡片库驱动器号",
                            ":                   卡片库的目录名", ":                    工作驱动器号"}),
              {"14:                                     错误", "15:                                 磁盘有写保护",
               "17:                                   R:再试"})},
    };
    // Twelve more cases, "011" to "A11", differ only in the first character of ZEB.ENV and must
    // all show the same dialog. The std::string keeps the literal's terminating NUL out of the
    // loop.
    for (const char code : std::string("0123456789aA"))
        cases.push_back({"a Chinese system", std::string(1, code) + "11", "snap:S.txt Esc", {},
                         join(rows_from(7, DIALOG), {dialog_vga_hint})});
    for (Case& c : cases) {
        // The cases share one drive folder, so a record stored by an earlier one must not supply
        // the values this one starts with.
        std::filesystem::remove(drive / "ZEB.DEF");
        write_file(drive / "ZEB.ENV", c.zeb_env);
        const std::string shot = (drive / "S.txt").string();
        std::string keys = c.keys;
        // Each script must contain S.txt: if find returned npos, replace would throw. Only the
        // first occurrence is turned into the full path.
        keys.replace(keys.find("S.txt"), 5, shot);
        // Many cases expect identical rows, so a snapshot left by the case before could pass for
        // one that was never written.
        std::filesystem::remove(shot);
        RunResult r = run(keys, c.env);
        // The box waits for R for ever: that run ends with the script.
        EXPECT_EQ(r.exit_code, c.env.empty() ? 0 : 3) << c.what << " (" << c.zeb_env << "): " << r.err;
        // The whole list is compared, so an unexpected extra row fails as well as a missing one.
        EXPECT_EQ(shown_rows(read_file(shot)), c.rows) << c.what << " (" << c.zeb_env << ")";
    }
}

TEST_F(ScreenText, TheSnapshotAtTheEndIsTextWhenItNamesATextFile) {
    const std::string shot = (drive / "END.TXT").string();
    // Space steps the library drive from C to D, which shows that the snapshot is taken after the
    // keys have acted.
    RunResult r = run("Space", {{"ZEBPC_SNAPSHOT", shot}});
    EXPECT_EQ(r.exit_code, 3) << r.err;  // the script ended while envset waits
    // No ZEB.ENV: EGA, as envset reads it.
    EXPECT_EQ(shown_rows(read_file(shot)), join(rows_from(4, {":                                  环 境 设 定",
                                                              ":                   卡片库驱动器号   Ｄ",
                                                              ":                   卡片库的目录名   ZEBDATA",
                                                              ":                    工作驱动器号    Ｃ"}),
                                                {"17:  BS  前一个  SPC 后一个"}));
}

TEST_F(ScreenText, AnUnwritableTextSnapshotIsSaidAndEndsTheRunWithFour) {
    const std::string shot = (drive / "no-such-folder" / "S.txt").string();
    RunResult r = run("Esc", {{"ZEBPC_SNAPSHOT", shot}});
    EXPECT_EQ(r.exit_code, 4) << r.err;
    EXPECT_NE(r.err.find("cannot write " + shot), std::string::npos) << r.err;
    // The failed write must not create the missing parent folder either.
    EXPECT_FALSE(std::filesystem::exists(drive / "no-such-folder"));
}

// setup's answers are saved; only the snapshot failed, and its help says what 4 means.
TEST_F(ScreenText, SetupsUnwritableSnapshotEndsWithFourAsItsHelpSays) {
    const std::string shot = (drive / "no-such-folder" / "S.txt").string();
    RunResult r =
        e2e::run(ZEB_SETUP_BIN, {{"ZEBPC_DRIVES", "C=" + drive.string()}, {"ZEBPC_SNAPSHOT", shot}}, drive, "5\n0");
    EXPECT_EQ(r.exit_code, 4) << r.err;
    // The input "5\n0" answers 5, takes the default 1 with the bare Enter, then answers 0, hence
    // "510" even though the snapshot failed.
    EXPECT_EQ(read_file((drive / "ZEB.ENV").string()), "510");
    // The vector is spelled out because two C strings in bare braces could also construct one
    // std::string, as a pair of iterators.
    RunResult help = e2e::run(std::vector<std::string>{ZEB_SETUP_BIN, "--help"}, {}, drive);
    EXPECT_NE(help.out.find("4 the answers were saved but the snapshot could not be written"), std::string::npos)
        << help.out;
}

TEST_F(ScreenText, SetupsConsoleReadsAsText) {
    const std::string shot = (drive / "SETUP.TXT").string();
    RunResult r = e2e::run(ZEB_SETUP_BIN, {{"ZEBPC_DRIVES", "C=" + drive.string()}, {"ZEBPC_SNAPSHOT", shot}}, drive,
                           "5\n0");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> rows = shown_rows(read_file(shot));
    // Must be an ASSERT: the lines below index into rows, and a missing snapshot would leave it
    // empty.
    ASSERT_GE(rows.size(), 10u);
    // The index counts shown rows and the prefix counts screen rows: rows[0] is screen row 2
    // because the two above it are blank.
    EXPECT_EQ(rows[0], "2:    ==================  青禾录系统环境设置(Ver 1.00)  ==================");
    EXPECT_EQ(rows[1], "4:      您使用的汉字系统 ：");
    EXPECT_EQ(rows[2], "5:        １－长城３８６(ＣＶＧＡ卡)              ２－联想(ＡＳＩＣ卡)");
    // Each answer in the brackets of its question, as the console shows it: 5, the default 1, then 0.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "11:      请您选择 ：[5]"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "15:      请您选择 ：[1]"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "19:      请您选择 ：[0]"), rows.end());

    // setup has no picture to write.
    RunResult png = e2e::run(ZEB_SETUP_BIN, {{"ZEBPC_DRIVES", "C=" + drive.string()}, {"ZEBPC_SNAPSHOT", "S.png"}},
                             drive, "");
    // A snapshot name setup cannot serve ends with 2, apart from the 4 of a text file that could
    // not be written, and the message has to name the variable.
    EXPECT_EQ(png.exit_code, 2);
    EXPECT_NE(png.err.find("ZEBPC_SNAPSHOT"), std::string::npos) << png.err;
}

}  // namespace
}  // namespace e2e
