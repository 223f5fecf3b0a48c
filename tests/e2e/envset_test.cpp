// envset end to end: the real binary, a temporary drive folder, key scripts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "envset_fixture.h"

namespace {

namespace fs = std::filesystem;

using e2e::Envset;
using e2e::RECORD;
using e2e::record;

// The directory field after the editor stored `name` over the default ZEBDATA: the
// name and its NUL, then what is left of the old one.
std::string over_default(const std::string& name) {
    std::string directory = "ZEBDATA";
    return directory.replace(0, name.size() + 1, name + '\0');
}

// From no ZEB.DEF, `keys` end the run with 0 and leave the record `want`.
void first_run_leaves(Envset& e, const std::string& keys, const std::string& want) {
    fs::remove(e.drive / "ZEB.DEF");
    auto r = e.run(keys);
    ASSERT_EQ(r.exit_code, 0) << keys << "\n" << r.err;
    EXPECT_EQ(e.zeb_def(), want) << keys;
}

TEST_F(Envset, FirstRunCreatesTheRecordWithDefaultsAndTodaysDate) {
    auto r = run("Tab");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(zeb_def(), record('C', 'C', "ZEBDATA", 26, 12, 20));
}

TEST_F(Envset, DriveLettersStepThroughTheAlphabet) {
    struct Case {
        char library, work;
        const char* keys;
        char want_library, want_work;
    } cases[] = {
        {'c', 'd', "Space Tab", 'd', 'd'},
        {'c', 'd', "BS Tab", 'b', 'd'},
        {'c', 'd', "Left Left Tab", 'e', 'd'},
        {'c', 'd', "Right Tab", 'b', 'd'},
        {'x', 'd', "Space Tab", 'a', 'd'},
        {'a', 'd', "BS Tab", 'x', 'd'},
        {'c', 'd', "Up Space Tab", 'c', 'e'},
        {'c', 'd', "Down Down Right Tab", 'c', 'c'},
        {'c', 'd', "Down Down Down Space Tab", 'd', 'd'},
        {'c', 'd', "Space Enter", 'd', 'd'},
        {'c', 'd', "Down Down Space Enter", 'c', 'e'},
        {'C', 'C', "Space Tab", 'D', 'C'},
        {'Z', 'C', "Space Tab", '[', 'C'},
        {'`', 'C', "Space Tab", 'a', 'C'},
        {'C', 'C', "BS Tab", 'B', 'C'},
        {'\0', 'C', "BS Tab", '\xFF', 'C'},
        {'c', 'd', "Space Down Down Space Esc", 'c', 'd'},
    };
    for (const Case& c : cases) {
        e2e::write_file(drive / "ZEB.DEF", record(c.library, c.work, "CARDS", 1, 2, 3, 5));
        auto r = run(c.keys);
        ASSERT_EQ(r.exit_code, 0) << c.keys << "\n" << r.err;
        EXPECT_EQ(zeb_def(), record(c.want_library, c.want_work, "CARDS", 26, 12, 20, 5)) << c.keys;
    }
}

// GB2312 row E0h (唷 E0A1 to 帼 E0FE) through the input method: stored by the
// editor, ignored by the dialog without taking the key after it.
TEST_F(Envset, CharactersWithLeadByteE0AreTyped) {
    const std::pair<const char*, std::string> runs[] = {
        {"Down Enter Home \"唷帼\" Enter Tab", record('C', 'C', over_default("\xE0\xA1\xE0\xFE"), 26, 12, 20)},
        {"Down Enter Home \"卡唷片\" Enter Tab", record('C', 'C', over_default("\xBF\xA8\xE0\xA1\xC6\xAC"), 26, 12, 20)},
        {"\"唷\" Space Tab", record('D', 'C', "ZEBDATA", 26, 12, 20)},
        {"\"帼\" Space Tab", record('D', 'C', "ZEBDATA", 26, 12, 20)},
    };
    for (const auto& [keys, want] : runs) first_run_leaves(*this, keys, want);
}

// A named key with Ctrl or Shift is a chord still held while the program handles
// the key, as a person holds it: the editor looks for Ctrl or Shift at that moment.
TEST_F(Envset, ModifiersOfAScriptKeyAreHeldWhileTheProgramHandlesIt) {
    const std::pair<const char*, const char*> names[] = {
        {"Down Enter Ctrl+F \"2\" Enter Tab", "ZEBDATA2"},
        {"Down Enter Right Right Ctrl+A \"Z\" Enter Tab", "ZZEBDATA"},
        {"Down Enter Home \"X\" Esc Shift+Esc Enter Tab", "X"},
        {"Down Enter Right Ctrl+F Ctrl+A Del Enter Tab", "EBDATA"},
    };
    for (const auto& [keys, name] : names) first_run_leaves(*this, keys, record('C', 'C', over_default(name), 26, 12, 20));
}

// A group queues its keys at once: input-method text longer than the BIOS buffer
// arrives whole, and the keys after it in the group after it.
TEST_F(Envset, GroupedTextLongerThanTheKeyboardBufferIsStoredWhole) {
    const std::string china = "\xD6\xD0\xBB\xAA\xC8\xCB\xC3\xF1\xB9\xB2\xBA\xCD\xB9\xFA";  // 中华人民共和国
    const std::pair<const char*, std::string> names[] = {
        {"Down Enter Home { \"中华人民共和国万\" } Enter Tab Tab", china + "\xCD\xF2"},
        {"Down Enter Home { \"中华人民共和国万岁\" Enter } Tab", china + "\xCD\xF2\xCB\xEA"},
        {"Down Enter { Home \"中华人民共和国万岁\" Enter } Tab", china + "\xCD\xF2\xCB\xEA"},
        {"Down Enter Home { \"ZEB中华人民共和国万岁\" Enter } Tab", "ZEB" + china + "\xCD\xF2\xCB\xEA"},
        {"Down Enter Home { \"ABCDEFGHIJKLMNOPQRST\" } Enter Tab", "ABCDEFGHIJKLMNOPQRST"},  // Latin too
    };
    for (const auto& [keys, name] : names) first_run_leaves(*this, keys, record('C', 'C', name, 26, 12, 20));
}

TEST_F(Envset, BytesBeyondTheRecordAreKept) {
    std::string file = record('c', 'd', "CARDS", 1, 2, 3, 1) + std::string(164, 'x') + std::string(106, 'T');
    file[70] = 'R';  // reserved bytes of the record travel unchanged
    e2e::write_file(drive / "ZEB.DEF", file);
    auto r = run("Space Tab");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string want = file;
    want.replace(0, RECORD, record('d', 'd', "CARDS", 26, 12, 20, 1));
    want[70] = 'R';
    EXPECT_EQ(zeb_def(), want);
}

// When the editing ends the editor's status row goes whole: the 插入 label starts a
// column before the rest of it, and a sliver of it stayed while 目录有问题 showed.
TEST_F(Envset, TheEditorsStatusRowGoesWholeWhenTheEditingEnds) {
    fs::path shot = drive / "box.png";
    auto r = run("Down Enter End \"*\" Enter snap:" + shot.string() + " Enter Esc Tab");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    e2e::Picture pic;
    ASSERT_TRUE(e2e::read_png(shot, pic));
    int left = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 50 * 8; x < 640; ++x) left += pic.colour(x, y) != 0;
    EXPECT_EQ(left, 0) << "pixels of the status row left in row 0, columns 50 to 79";
}

TEST_F(Envset, ScriptThatEndsWhileTheProgramWaitsWritesTheSnapshotAndExits3) {
    fs::path shot = drive / "end.png";
    auto r = run("Space", {{"ZEBPC_SNAPSHOT", shot.string()}});
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_NE(r.err.find("key script"), std::string::npos) << r.err;
    e2e::Picture pic;
    ASSERT_TRUE(e2e::read_png(shot, pic));
    EXPECT_EQ(pic.width, 640);
    EXPECT_EQ(pic.height, 350);
    EXPECT_FALSE(fs::exists(drive / "ZEB.DEF") && e2e::read_file(drive / "ZEB.DEF")[0] == 'D');
}

// A picture that cannot be written fails the run with a code of its own, after the
// program has done all it does; --help names the code.
TEST_F(Envset, SnapshotThatCannotBeWrittenExits4) {
    const std::string nowhere = (drive / "no-such-folder" / "s.png").string();
    struct Case {
        const char* what;
        std::string keys;
        std::map<std::string, std::string> extra;
    } cases[] = {
        {"ZEBPC_SNAPSHOT", "Space Tab", {{"ZEBPC_SNAPSHOT", nowhere}}},
        {"snap: step", "Space snap:" + nowhere + " Tab", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(drive / "ZEB.DEF");
        auto r = run(c.keys, c.extra);
        EXPECT_EQ(r.exit_code, 4) << r.err;
        EXPECT_NE(r.err.find("snapshot"), std::string::npos) << r.err;
        EXPECT_EQ(zeb_def(), record('D', 'C', "ZEBDATA", 26, 12, 20));
    }
    // A script that ran out keeps its own code.
    auto r = run("Space", {{"ZEBPC_SNAPSHOT", nowhere}});
    EXPECT_EQ(r.exit_code, 3) << r.err;

    std::string help;
    if (FILE* p = popen(ZEB_ENVSET_BIN " --help", "r")) {
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) help.append(buf, n);
        pclose(p);
    }
    EXPECT_NE(help.find("4 when a snapshot could not be written"), std::string::npos) << help;
}

TEST_F(Envset, BadProfileOrScriptStopsBeforeAnythingIsWritten) {
    for (auto extra : std::vector<std::map<std::string, std::string>>{
             {{"ZEBPC_KEYS", "Tab Bogus"}},
             {{"ZEBPC_KEYS", "\"open"}},
             {{"ZEBPC_DATE", "2026-13-01"}},
             {{"ZEBPC_HEAP", "lots"}},
             {{"ZEBPC_FONT_GB2312", (drive / "missing.fnt").string()}},
         }) {
        auto r = run("Tab", extra);
        EXPECT_EQ(r.exit_code, 2) << extra.begin()->first;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(drive / "ZEB.DEF"));
    }
}

TEST_F(Envset, ZebEnvInTheCurrentDirectoryWinsOverOneAlongPath) {
    fs::create_directories(drive / "ZEB");
    e2e::write_file(drive / "ZEB" / "ZEB.ENV", "401");
    fs::path shot = drive / "s.png";
    auto r = run("snap:" + shot.string() + " Tab", {{"ZEBPC_PATH", "C:\\ZEB"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    e2e::Picture pic;
    ASSERT_TRUE(e2e::read_png(shot, pic));
    EXPECT_EQ(pic.height, 350);  // the PATH file says EGA
    e2e::write_file(drive / "ZEB.ENV", "411");
    r = run("snap:" + shot.string() + " Tab", {{"ZEBPC_PATH", "C:\\ZEB"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(e2e::read_png(shot, pic));
    EXPECT_EQ(pic.height, 480);
}

}  // namespace

// A ZEB.ENV that names no Chinese system leaves the INT 6Ah font source in force,
// so the machine's resident system is the one that serves INT 6Ah: the dialog looks
// exactly as with code "6".
TEST_F(Envset, ZebEnvNamingNoSystemDrawsLikeTheInt6ahSystem) {
    auto screen = [&](const std::string& zeb_env, e2e::Picture& pic) {
        e2e::write_file(drive / "ZEB.ENV", zeb_env);
        fs::path shot = drive / "s.png";
        fs::remove(shot);
        auto r = run("snap:" + shot.string() + " Tab");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return e2e::read_png(shot, pic);
    };
    struct Case {
        const char* zeb_env;
        const char* like;
        const char* what;
    } cases[] = {{"x1", "61", "a letter, VGA"},          {"", "61", "an empty file"},
                 {"x", "61", "one bad character"},       {"\xB6" "1", "61", "a byte above 7Fh, VGA"},
                 {"x0", "60", "a letter, EGA"},          {"\xB6" "0", "60", "a byte above 7Fh, EGA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Picture want, got;
        ASSERT_TRUE(screen(c.like, want));
        ASSERT_TRUE(screen(c.zeb_env, got));
        EXPECT_EQ(got.height, want.height);
        EXPECT_TRUE(got.rgb == want.rgb) << "the glyphs come from the INT 6Ah system";
    }
}
