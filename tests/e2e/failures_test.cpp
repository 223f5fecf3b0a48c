// envset end to end when ZEB.DEF or its drive fails: the message boxes show at the
// moment the program waits in them, the script's keys answer them, the dialog goes
// on, and ZEB.DEF keeps its bytes or gets exactly the new record.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "envset_fixture.h"
#include "pc/resident.h"
#include "tests/support/sync_faults.h"

namespace {

namespace fs = std::filesystem;

constexpr int ROWS = 17;  // no ZEB.ENV: EGA

// What a snapshot shows while the program waits: the dialog alone, or a message
// box with this message and prompt over it.
struct Wait {
    const char* message = nullptr;  // GB2312; nullptr: no box
    const char* prompt = nullptr;   // GB2312; nullptr: none
    int prompt_dx = 0;              // from the box's text column
};

const char NOT_FOUND[] = "\xCE\xC4\xBC\xFE\xBB\xF2\xC4\xBF\xC2\xBC\xCE\xB4\xD5\xD2\xB5\xBD";  // 文件或目录未找到
const char NOT_READY[] = "\xC7\xFD\xB6\xAF\xC6\xF7\xCE\xB4\xD7\xBC\xB1\xB8\xBA\xC3";          // 驱动器未准备好
const char DRIVE_FAILED[] = "\xC7\xFD\xB6\xAF\xC6\xF7\xB2\xD9\xD7\xF7\xD3\xD0\xCE\xF3";       // 驱动器操作有误
const char WRITE_PROTECTED[] = "\xB4\xC5\xC5\xCC\xD3\xD0\xD0\xB4\xB1\xA3\xBB\xA4";            // 磁盘有写保护
const char FAIL_RETRY[] = "F:\xCA\xA7\xB0\xDC   R:\xD4\xD9\xCA\xD4";                          // F:失败   R:再试
const char RETRY[] = "R:\xD4\xD9\xCA\xD4";                                                  // R:再试
const char ESC_BACK[] = "ESC:\xB7\xB5\xBB\xD8";                                             // ESC:返回

const Wait DIALOG{};
const Wait REPORTED_NOT_FOUND{NOT_FOUND, ESC_BACK, 144};
const Wait REPORTED_DRIVE_FAILED{DRIVE_FAILED, nullptr, 0};
const Wait ASK_NOT_READY{NOT_READY, FAIL_RETRY, 112};
const Wait ASK_DRIVE_FAILED{DRIVE_FAILED, RETRY, 144};
const Wait ASK_DRIVE_FAILED_AGAIN{DRIVE_FAILED, FAIL_RETRY, 112};
const Wait ASK_WRITE_PROTECTED{WRITE_PROTECTED, RETRY, 144};
const Wait ASK_WRITE_PROTECTED_AGAIN{WRITE_PROTECTED, FAIL_RETRY, 112};

// Text of the box: column 17 of row R - 7, 3 pixels into the frame.
constexpr int BOX_X = 8 * 17 + 3;
constexpr int BOX_Y = 18 * (ROWS - 7) + 3 + 3;

// "" when the text's glyphs are at (x, y) in colour on the box's grey.
std::string text_shown(const e2e::Picture& pic, int x, int y, const char* text, int colour) {
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
        const bool wide = *p > 0xA0 && *p != 0xFF;
        const int w = wide ? 16 : 8;
        for (int dy = 0; dy < 16; ++dy)
            for (int dx = 0; dx < w; ++dx) {
                const bool dot = wide ? (pc::gb2312_glyph(uint16_t(p[0] << 8 | p[1]))[dy * 2 + dx / 8] >> (7 - dx % 8)) & 1
                                      : (pc::ascii_glyph(*p)[dy] >> (7 - dx)) & 1;
                if (pic.colour(x + dx, y + dy) != (dot ? colour : 7))
                    return "pixel (" + std::to_string(x + dx) + "," + std::to_string(y + dy) + ") is " +
                           std::to_string(pic.colour(x + dx, y + dy));
            }
        x += w;
        p += wide;
    }
    return "";
}

// "" when the snapshot shows what `want` says.
std::string shows(const e2e::Picture& pic, const Wait& want) {
    // The box's outer and middle frame rings at its top-left corner.
    const int x0 = 8 * 17, y0 = 18 * (ROWS - 8) + 3;
    const bool box = pic.colour(x0, y0) == 9 && pic.colour(x0 + 1, y0 + 1) == 15;
    if (!want.message) return box ? "a message box is open" : "";
    if (!box) return "no message box";
    const int offset = (44 - int(std::strlen(want.message))) / 2;
    if (std::string e = text_shown(pic, BOX_X + 8 * offset, BOX_Y + 5, want.message, 4); !e.empty())
        return "message: " + e;
    if (want.prompt) {
        if (std::string e = text_shown(pic, BOX_X + want.prompt_dx, BOX_Y + 35, want.prompt, 4); !e.empty())
            return "prompt: " + e;
    } else if (pic.colour(BOX_X + 144, BOX_Y + 40) != 7) {
        return "a prompt where none belongs";
    }
    return "";
}

enum class After { Unchanged, NewRecord, NoFile };

struct Step {
    Wait wait;
    const char* key;  // a token of the key script
};

struct Case {
    const char* name;
    bool zeb_def;    // the file exists before the run
    bool read_only;  // and has no write permission
    const char* faults;
    std::vector<Step> steps;
    After after;
    int failing_syncs = 0;  // of ZEB.DEF on the host (EIO): 1 the first, -1 every one
};

// The old file holds d, e; one Space in the dialog makes the library drive e.
// Operations on drive C, counted by the faults: 0 the ZEB.ENV search, 1 the ZEB.DEF
// search, 2 its open (or creation). The dialog ends with seek, write, commit and close;
// "@W" stands for the write, counted in a clean run of the keys before the first
// box. A retry is an operation of its own. When ZEB.DEF could not be opened, the
// closing write stores nothing and shows no second box: the open's box said it.
const Case CASES[] = {
    {"read_only_file_is_reported_and_kept", true, true, "",
     {{REPORTED_NOT_FOUND, "Enter"}, {DIALOG, "Space"}, {DIALOG, "Tab"}}, After::Unchanged},
    {"read_only_file_reported_again_after_esc", true, true, "",
     {{REPORTED_NOT_FOUND, "Esc"}, {DIALOG, "Space"}, {DIALOG, "Esc"}, {REPORTED_NOT_FOUND, "Enter"}},
     After::Unchanged},
    {"not_ready_at_open_retried", true, false, "C:not-ready@2*1",
     {{ASK_NOT_READY, "\"r\""}, {DIALOG, "Space"}, {DIALOG, "Tab"}}, After::NewRecord},
    {"not_ready_at_open_failed", true, false, "C:not-ready@2*1",
     {{ASK_NOT_READY, "\"F\""}, {REPORTED_DRIVE_FAILED, "Enter"}, {DIALOG, "Space"}, {DIALOG, "Tab"}},
     After::Unchanged},
    {"not_ready_at_create_failed", false, false, "C:not-ready@2*1",
     {{ASK_NOT_READY, "\"f\""}, {REPORTED_DRIVE_FAILED, "Esc"}, {DIALOG, "Tab"}}, After::NoFile},
    {"not_ready_at_write_retried", true, false, "C:not-ready@W*1",
     {{DIALOG, "Space"}, {DIALOG, "Tab"}, {ASK_NOT_READY, "\"x\""}, {ASK_NOT_READY, "\"R\""}}, After::NewRecord},
    {"not_ready_at_write_failed_after_a_retry", true, false, "C:not-ready@W*2",
     {{DIALOG, "Space"}, {DIALOG, "Tab"}, {ASK_NOT_READY, "\"R\""}, {ASK_NOT_READY, "\"F\""},
      {REPORTED_DRIVE_FAILED, "Enter"}},
     After::Unchanged},
    {"write_protected_offers_retry_only", true, false, "C:write-protected@W*1",
     {{DIALOG, "Space"}, {DIALOG, "Tab"}, {ASK_WRITE_PROTECTED, "\"F\""}, {ASK_WRITE_PROTECTED, "\"R\""}},
     After::NewRecord},
    // A read-only drive: the protection stays, so after a retry the box offers F.
    {"write_protected_that_stays_offers_fail_after_a_retry", true, false, "C:write-protected@W",
     {{DIALOG, "Space"}, {DIALOG, "Tab"}, {ASK_WRITE_PROTECTED, "\"F\""}, {ASK_WRITE_PROTECTED, "\"R\""},
      {ASK_WRITE_PROTECTED_AGAIN, "\"f\""}, {REPORTED_DRIVE_FAILED, "Enter"}},
     After::Unchanged},
    // The record is on the disk only once synced: a host disk that cannot sync
    // it is the drive's failure, asked and then reported, and a retry syncs again.
    {"sync_that_fails_is_asked_and_reported", true, false, "",
     {{DIALOG, "Space"}, {DIALOG, "Tab"}, {ASK_DRIVE_FAILED, "\"R\""}, {ASK_DRIVE_FAILED_AGAIN, "\"F\""},
      {REPORTED_DRIVE_FAILED, "Enter"}},
     After::NewRecord, -1},
    {"sync_that_fails_once_is_retried", true, false, "",
     {{DIALOG, "Space"}, {DIALOG, "Tab"}, {ASK_DRIVE_FAILED, "\"R\""}}, After::NewRecord, 1},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct EnvsetFailures : e2e::Envset, ::testing::WithParamInterface<Case> {};

TEST_P(EnvsetFailures, BoxesShowAnswerAndLoseNothing) {
    const Case& c = GetParam();
    const std::string old_file = e2e::record('d', 'e', "CARDS", 1, 2, 3, 5) + std::string(20, 'x');
    fs::path def = drive / "ZEB.DEF";
    if (c.zeb_def) e2e::write_file(def, old_file);
    if (c.read_only) {
        ASSERT_EQ(chmod(def.c_str(), 0444), 0);
    }

    std::string faults = c.faults;
    if (size_t w = faults.find("@W"); w != std::string::npos) {
        std::string clean;
        for (size_t i = 0; i < c.steps.size() && !c.steps[i].wait.message; ++i) clean += c.steps[i].key + std::string(" ");
        e2e::RunResult counted = run(clean, {{"ZEBPC_COUNTS", "1"}});
        e2e::write_file(def, old_file);
        const size_t at = counted.err.find(" C=");
        ASSERT_NE(at, std::string::npos) << counted.err;
        faults.replace(w + 1, 1, std::to_string(std::stoul(counted.err.substr(at + 3)) - 3));
    }
    std::string keys;
    for (size_t i = 0; i < c.steps.size(); ++i)
        keys += "snap:" + (drive / ("wait" + std::to_string(i) + ".png")).string() + " " + c.steps[i].key + " ";
    std::map<std::string, std::string> env = {{"ZEBPC_FAULTS", faults}};
    if (c.failing_syncs != 0) {
        env.merge(test_support::preload_env(def, std::max(c.failing_syncs, 0), drive.parent_path() / "syncs.log"));
    }
    auto r = run(keys, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;

    for (size_t i = 0; i < c.steps.size(); ++i) {
        e2e::Picture pic;
        ASSERT_TRUE(e2e::read_png(drive / ("wait" + std::to_string(i) + ".png"), pic)) << "wait " << i;
        EXPECT_EQ(shows(pic, c.steps[i].wait), "") << "wait " << i << ", before " << c.steps[i].key;
    }
    switch (c.after) {
        case After::Unchanged: EXPECT_EQ(e2e::read_file(def), old_file); break;
        case After::NewRecord:
            EXPECT_EQ(e2e::read_file(def), e2e::record('e', 'e', "CARDS", 26, 12, 20, 5) + std::string(20, 'x'));
            break;
        case After::NoFile: EXPECT_FALSE(fs::exists(def)); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, EnvsetFailures, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A drive on a real read-only mount acts as DOS on a write-protected disk, as the
// injected protection plays it: ZEB.DEF opens and shows its settings, and the
// protection shows only when saving, screen for screen the same, for root and for
// a user the file's own permissions let write.
TEST(ReadOnlyMedium, ShowsTheSettingsAndTheInjectedProtectionsScreensWhenSaving) {
    // In /dev/shm, which any user may reach, with a copy of envset: the build may
    // lie where the other user cannot.
    const fs::path scratch = test_support::fresh_folder("e2e", "read_only_medium", test_support::Medium::Memory);
    const fs::path drive = scratch / "drive", mounted = scratch / "mounted", shots = scratch / "shots";
    const fs::path envset = scratch / "envset";
    for (const fs::path& p : {drive, mounted, shots}) fs::create_directories(p);
    fs::permissions(shots, fs::perms::all);
    fs::copy_file(ZEB_ENVSET_BIN, envset);
    const std::string old_file = e2e::record('d', 'e', "CARDS", 1, 2, 3, 5) + std::string(20, 'x');
    e2e::write_file(drive / "ZEB.DEF", old_file);
    fs::permissions(drive / "ZEB.DEF", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                           fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    if (std::string why = test_support::mount_read_only(drive, mounted); !why.empty()) GTEST_SKIP() << why;

    const std::vector<Step> steps = {{DIALOG, "Space"},
                                     {DIALOG, "Tab"},
                                     {ASK_WRITE_PROTECTED, "\"R\""},
                                     {ASK_WRITE_PROTECTED_AGAIN, "\"F\""},
                                     {REPORTED_DRIVE_FAILED, "Enter"}};
    struct Leg {
        const char* name;
        fs::path c;
        const char* faults;
        bool as_nobody;
    };
    const Leg legs[] = {{"injected", drive, "C:write-protected", false},
                        {"mounted", mounted, "", false},
                        {"mounted_as_nobody", mounted, "", true}};
    std::vector<e2e::Picture> injected;
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.name);
        if (leg.as_nobody && access("/usr/bin/setpriv", X_OK) != 0) {
            ADD_FAILURE() << "setpriv (util-linux) is missing";
            continue;
        }
        std::string keys;
        for (size_t i = 0; i < steps.size(); ++i)
            keys += "snap:" + (shots / (leg.name + std::to_string(i) + ".png")).string() + " " + steps[i].key + " ";
        std::vector<std::string> argv = {envset.string()};
        if (leg.as_nobody) argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        e2e::RunResult r = e2e::run(argv,
                                    {{"ZEBPC_DRIVES", "C=" + leg.c.string()},
                                     {"ZEBPC_DISPLAY", "headless"},
                                     {"ZEBPC_DATE", "2026-12-20"},
                                     {"ZEBPC_FAULTS", leg.faults},
                                     {"ZEBPC_KEYS", keys}},
                                    leg.c);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(e2e::read_file(drive / "ZEB.DEF"), old_file);
        for (size_t i = 0; i < steps.size(); ++i) {
            e2e::Picture pic;
            ASSERT_TRUE(e2e::read_png(shots / (leg.name + std::to_string(i) + ".png"), pic)) << "wait " << i;
            EXPECT_EQ(shows(pic, steps[i].wait), "") << "wait " << i << ", before " << steps[i].key;
            if (injected.size() < steps.size()) {
                injected.push_back(pic);
            } else {
                EXPECT_TRUE(pic.rgb == injected[i].rgb) << "wait " << i << " differs from the injected protection's";
            }
        }
    }
    // The settings are there: the library drive Ｄ in white at column 36 of row 5.
    ASSERT_FALSE(injected.empty());
    int white = 0;
    for (int y = 18 * 5; y < 18 * 6; ++y)
        for (int x = 8 * 36; x < 8 * 38; ++x) white += injected[0].colour(x, y) == 15;
    EXPECT_GT(white, 0);
    umount2(mounted.c_str(), MNT_DETACH);
}

}  // namespace
