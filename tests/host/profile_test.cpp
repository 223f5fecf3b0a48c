/*
 * Checks how host::parse_profile turns a map of environment variables into a host::Profile, and
 * how host::boot_machine applies the date from it. The variables are passed in as a map, so most
 * results do not hang on the environment the tests run in. Success is an empty string; a refusal
 * is a message that begins with the variable's name and leaves the profile as it was. The help
 * text is compared with the variable and fault lists themselves, so an entry added there without
 * help makes a test fail.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/boot.h"
#include "host/profile.h"
#include "pc/dos.h"

namespace {

using Env = std::map<std::string, std::string>;

TEST(Profile, DefaultsMapDriveCToTheCurrentFolder) {
    host::Profile p;
    // An empty DISPLAY counts as no display, which is why the default comes out as headless below.
    ASSERT_EQ(host::parse_profile({{"DISPLAY", ""}}, p), "");
    EXPECT_EQ(p.drives.at('C'), std::filesystem::current_path().string());
    EXPECT_EQ(p.cwd, "C:\\");
    EXPECT_EQ(p.display, "headless");
    EXPECT_EQ(p.heap, 256u * 1024u);
    EXPECT_FALSE(p.date.has_value());
    EXPECT_EQ(p.console, "utf8");
}

TEST(Profile, ReadsEveryValue) {
    std::string tmp = std::filesystem::temp_directory_path().string();
    host::Profile p;
    // The drive letters in "c=" and "d:\\" are small on purpose: they must come back as capitals.
    // 2024 is a leap year, so 29 February is a valid date.
    Env env = {{"ZEBPC_DRIVES", "c=" + tmp + ";D=" + tmp}, {"ZEBPC_CWD", "d:\\CARDS"},
               {"ZEBPC_PATH", "C:\\ZEB;D:\\"},            {"ZEBPC_DATE", "2024-02-29"},
               {"ZEBPC_DISPLAY", "window"},               {"ZEBPC_KEYS", "Tab"},
               {"ZEBPC_HEAP", "100K"},                    {"ZEBPC_CHINESE_SYSTEM", "a"},
               {"ZEBPC_FAULTS", "D:not-ready@3*2;C:disk-full"}, {"ZEBPC_CONSOLE", "gb2312"}};
    ASSERT_EQ(host::parse_profile(env, p), "");
    EXPECT_EQ(p.drives.size(), 2u);
    EXPECT_EQ(p.cwd, "D:\\CARDS");
    EXPECT_EQ(p.path, "C:\\ZEB;D:\\");
    ASSERT_TRUE(p.date.has_value());
    EXPECT_EQ(p.date->year, 2024);
    EXPECT_EQ(p.date->month, 2);
    EXPECT_EQ(p.date->day, 29);
    EXPECT_EQ(p.display, "window");
    EXPECT_EQ(p.keys, "Tab");
    EXPECT_EQ(p.heap, 100u * 1024u);
    EXPECT_EQ(*p.chinese_system, 'a');
    ASSERT_EQ(p.faults.size(), 2u);
    EXPECT_EQ(p.faults[0].drive, 'D');
    EXPECT_EQ(p.faults[0].kind, pc::DosFaultKind::NotReady);
    // In "D:not-ready@3*2" the number after @ goes to after and the one after * to count.
    // "C:disk-full" has no *, which gives a count of -1.
    EXPECT_EQ(p.faults[0].after, 3u);
    EXPECT_EQ(p.faults[0].count, 2);
    EXPECT_EQ(p.faults[1].count, -1);
    EXPECT_EQ(p.console, "gb2312");
}

TEST(Profile, ReadsTheValuesTakenAsTheyAre) {
    host::Profile p;
    Env env = {{"ZEBPC_SNAPSHOT", "end.png"}, {"ZEBPC_FONT_GB2312", "hz.fnt"}, {"ZEBPC_FONT_ASCII", "asc.fnt"},
               {"ZEBPC_COUNTS", "1"}};
    ASSERT_EQ(host::parse_profile(env, p), "");
    EXPECT_EQ(p.snapshot, "end.png");
    EXPECT_EQ(p.font_gb2312, "hz.fnt");
    EXPECT_EQ(p.font_ascii, "asc.fnt");
    EXPECT_TRUE(p.counts);
    // The same profile is parsed again, so "0" has to clear the flag set just before, not merely
    // leave the default alone.
    ASSERT_EQ(host::parse_profile({{"ZEBPC_COUNTS", "0"}}, p), "");
    EXPECT_FALSE(p.counts);
}

// A key script is a run without a person at the keyboard: it gives the same result
// with a display or without one.
TEST(Profile, AKeyScriptRunsHeadlessUnlessAWindowIsAskedFor) {
    // The rows build on each other: a display alone gives a window, a key script turns that into
    // headless, and an explicit ZEBPC_DISPLAY wins over both.
    struct Case {
        Env env;
        const char* display;
    } cases[] = {
        {{{"DISPLAY", ":5"}}, "window"},
        {{{"DISPLAY", ":5"}, {"ZEBPC_KEYS", "Tab"}}, "headless"},
        {{{"DISPLAY", ""}, {"ZEBPC_KEYS", "Tab"}}, "headless"},
        {{{"DISPLAY", ":5"}, {"ZEBPC_KEYS", "Tab"}, {"ZEBPC_DISPLAY", "headless"}}, "headless"},
        // envset refuses this one itself; setup has no use for either
        {{{"DISPLAY", ":5"}, {"ZEBPC_KEYS", "Tab"}, {"ZEBPC_DISPLAY", "window"}}, "window"},
    };
    for (const Case& c : cases) {
        host::Profile p;
        ASSERT_EQ(host::parse_profile(c.env, p), "");
        EXPECT_EQ(p.display, c.display) << c.env.size();
    }
}

TEST(Profile, BadValuesAreRefusedWithTheVariableNamed) {
    struct Case {
        Env env;
        const char* variable;
    } cases[] = {
        {{{"ZEBPC_DRIVES", "C=/no/such/folder"}}, "ZEBPC_DRIVES"},
        {{{"ZEBPC_DRIVES", "CC"}}, "ZEBPC_DRIVES"},
        {{{"ZEBPC_CWD", "CARDS"}}, "ZEBPC_CWD"},
        {{{"ZEBPC_CWD", "E:\\"}}, "ZEBPC_CWD"},
        {{{"ZEBPC_DATE", "2023-02-29"}}, "ZEBPC_DATE"},
        {{{"ZEBPC_DATE", "1979-01-01"}}, "ZEBPC_DATE"},
        {{{"ZEBPC_DISPLAY", "tv"}}, "ZEBPC_DISPLAY"},
        {{{"ZEBPC_HEAP", "1M"}}, "ZEBPC_HEAP"},
        {{{"ZEBPC_HEAP", "-5"}}, "ZEBPC_HEAP"},
        {{{"ZEBPC_CHINESE_SYSTEM", "b"}}, "ZEBPC_CHINESE_SYSTEM"},
        {{{"ZEBPC_FAULTS", "C:melted"}}, "ZEBPC_FAULTS"},
        {{{"ZEBPC_FAULTS", "Q:not-ready"}}, "ZEBPC_FAULTS"},
        {{{"ZEBPC_KEYS", "@/no/such/script"}}, "ZEBPC_KEYS"},
        {{{"ZEBPC_CONSOLE", "latin1"}}, "ZEBPC_CONSOLE"},
        {{{"ZEBPC_DRIVE", "C=/"}}, "ZEBPC_DRIVE"},
        {{{"ZEBPC_KEYS", "@/dev/zero"}}, "ZEBPC_KEYS"},  // never ends: only plain files are read
        {{{"ZEBPC_DATE", "2024-01-01\n\x1B[2J"}}, "ZEBPC_DATE"},
        {{{"ZEBPC_DRIVES", "C=/no\nsuch"}}, "ZEBPC_DRIVES"},
        {{{"ZEBPC_COUNTS", "1\n\x1B[2J"}}, "ZEBPC_COUNTS"},
    };
    for (const Case& c : cases) {
        host::Profile p;
        // A marker no parse would produce: if it is still there after the refusal, cwd was not
        // written, not even with its default.
        p.cwd = "untouched";
        std::string e = host::parse_profile(c.env, p);
        // rfind with position 0 matches at the very start only, so the message must begin with the
        // variable's name.
        EXPECT_EQ(e.rfind(c.variable, 0), 0u) << e;
        for (char ch : e) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != '\x7F') << e;
        EXPECT_EQ(p.cwd, "untouched") << c.variable;
    }
}

TEST(Profile, HelpListsEveryVariableAndEveryFaultKind) {
    const std::string help = host::profile_help("envset");
    // The line break and indent before the name and the space after it make this match a whole
    // entry, not a mention in running text or the start of a longer name.
    for (const host::ProfileVariable& var : host::profile_variables())
        EXPECT_NE(help.find("\n  " + std::string(var.name) + " "), std::string::npos) << var.name;
    // The added separator lets the loop reach the last name too: "a, b" becomes "a, b, " and gives
    // two rounds. The count at the end keeps a short or empty list from passing unnoticed.
    const std::string kinds = pc::dos_fault_kind_names() + ", ";
    int n = 0;
    for (size_t at = 0, comma; (comma = kinds.find(", ", at)) != std::string::npos; at = comma + 2, ++n)
        EXPECT_NE(help.find(kinds.substr(at, comma - at)), std::string::npos) << kinds.substr(at, comma - at);
    EXPECT_GE(n, 6);
}

TEST(Profile, BootSetsTheFixedDateOrTheHostsOwn) {
    host::Profile p;
    ASSERT_EQ(host::parse_profile({{"DISPLAY", ""}, {"ZEBPC_DATE", "1999-12-31"}}, p), "");
    ASSERT_EQ(host::boot_machine(p), "");
    pc::DosDate d{};
    pc::dos_getdate(&d);
    EXPECT_EQ(d.year, 1999);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31);

    // The profile and the machine still carry the 1999 date here. The parse has to drop the first
    // and the boot the second, so this part must come after the fixed date.
    ASSERT_EQ(host::parse_profile({{"DISPLAY", ""}}, p), "");
    ASSERT_EQ(host::boot_machine(p), "");
    pc::dos_getdate(&d);
    EXPECT_GT(d.year, 1999);  // the host's clock again, not the date set before
}

// The window's own key is named where users look for it; setup has no window.
TEST(Profile, EnvsetsHelpNamesThePasteKey) {
    EXPECT_NE(host::profile_help("envset").find("Ctrl+V pastes"), std::string::npos);
    EXPECT_EQ(host::profile_help("setup").find("Ctrl+V"), std::string::npos);
}

}  // namespace
