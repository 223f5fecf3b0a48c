// What setup shows, as GB2312 bytes and as UTF-8 text, and how it takes keys on
// a terminal: refused keys, extended keys, Ctrl+C and signals.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/support/setup_harness.h"

namespace setup_test {
namespace {

// The screen of a first run answered with Enter three times, as the user reads it.
std::string first_run_screen_utf8() {
    // After each bracketed default two backspaces put the cursor back on it, so the answer that
    // follows overwrites it: "[4]\b\b4" reads as [4]. The three defaults are 4, 1 and 1.
    return "\n\n"
           "    ==================  青禾录系统环境设置(Ver 1.00)  ==================\n\n"
           "      您使用的汉字系统 ：\n"
           "        １－长城３８６(ＣＶＧＡ卡)              ２－联想(ＡＳＩＣ卡)\n"
           "        ３－王码ＤＯＳ５．０                    ４－晓军２．１３Ｈ\n"
           "        ５－ＣＣＤＯＳ                          ６－ＵＣＤＯＳ２．０１\n"
           "        ７－北大方正Ｓｕｐｅｒ ＰＵＣ卡         ８－王码４８０卡\n"
           "        ９－长城２８６(ＣＥＧＡ卡)              ０－长城智能ＡＢＣ系统\n"
           "        Ａ－王码ＤＯＳ６．０\n"
           "      请您选择 ：[4]\b\b4"
           "\n\n      您使用的显示器 ：\n"
           "        ０－ＥＧＡ(640 X 350)   １－ＶＧＡ(640 X 480)\n"
           "      请您选择 ：[1]\b\b1"
           "\n\n      是否自动进入青禾录 ：\n"
           "        ０－否　 １－是\n"
           "      请您选择 ：[1]\b\b1"
           "\n\n\n"
           "        ==================  青禾录系统设置完毕 ！ =================\n\n";
}

// A terminal turns each line feed into CR LF; the screen starts with a clear.
std::string as_on_terminal(const std::string& s) {
    // ESC [H moves the cursor home and ESC [2J clears the screen.
    std::string out = "\x1b[H\x1b[2J";
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// One key, typed once the output shows `after` and the program waits.
struct Step {
    std::string after;
    std::string key;
};

Result answer_on_terminal(const Env& env, const std::vector<Step>& steps) {
    PtyRun run(env);
    for (const Step& s : steps) {
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
        // void. After a failed wait the key is still sent and the run still finished.
        EXPECT_TRUE(run.wait_for(s.after)) << "no key wait after " << testing::PrintToString(s.after);
        run.send(s.key);
    }
    return run.finish();
}

// Enter at each of the three questions, whatever their defaults.
const std::vector<Step> ENTER_THRICE = {{"]\b\b", "\r"}, {"]\b\b", "\r"}, {"]\b\b", "\r"}};

// The whole output is compared, so one stray or missing byte anywhere fails the test.
TEST(SetupScreen, ShowsTheExactGb2312BytesOnTheTerminal) {
    auto c = fresh_folder("screen_gb2312");
    Result r = answer_on_terminal(drive_env(c, {{"ZEBPC_CONSOLE", "gb2312"}}), ENTER_THRICE);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, as_on_terminal(gb(first_run_screen_utf8())));
}

TEST(SetupScreen, ShowsTheSameScreenInUtf8ByDefault) {
    auto c = fresh_folder("screen_utf8");
    Result r = answer_on_terminal(drive_env(c), ENTER_THRICE);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, as_on_terminal(first_run_screen_utf8()));
}

// Each Chinese character as the two columns "??" that stand for one the
// terminal's character set lacks.
std::string without_chinese(const std::string& utf8) {
    std::string out;
    for (unsigned char c : utf8) {
        if (c < 0x80) {
            out += char(c);
        } else if ((c & 0xC0) != 0x80) {
            out += "??";  // a character's first byte
        }
    }
    return out;
}

// The Chinese locales glibc offers, and one without Chinese, each built with
// localedef into a folder of the test's own (LOCPATH), so that neither root nor
// the machine's own locales are needed. The screen is the same text in each
// locale's character set, with ?? for each character the set lacks.
TEST(SetupScreen, ShowsTheScreenInTheCharacterSetOfEachLocale) {
    if (std::system("command -v localedef > /dev/null 2>&1") != 0) GTEST_SKIP() << "localedef is not installed";
    const std::filesystem::path i18n = "/usr/share/i18n";
    struct Case {
        const char* locale;
        const char* source;   // what localedef builds it from; nullptr: built into the C library
        const char* charmap;
        const char* charset;  // the screen's bytes; a locale of plain ASCII gets UTF-8
        bool chinese = true;  // the set has the screen's characters
    } cases[] = {
        {"zh_CN.GBK", "zh_CN", "GBK", "GBK"},
        {"zh_CN.GB2312", "zh_CN", "GB2312", "GB2312"},
        {"zh_CN.GB18030", "zh_CN", "GB18030", "GB18030"},
        {"zh_CN.UTF-8", "zh_CN", "UTF-8", "UTF-8"},
        {"C.UTF-8", "C", "UTF-8", "UTF-8"},
        {"C", nullptr, nullptr, "UTF-8"},
        {"en_US.ISO-8859-1", "en_US", "ISO-8859-1", "ISO-8859-1", false},
    };
    auto locales = fresh_folder("locales");
    std::string missing;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.locale);
        if (k.source) {
            if (!std::filesystem::exists(i18n / "locales" / k.source) ||
                !(std::filesystem::exists(i18n / "charmaps" / (std::string(k.charmap) + ".gz")) ||
                  std::filesystem::exists(i18n / "charmaps" / k.charmap))) {
                missing += std::string(" ") + k.locale;
                continue;
            }
            std::string build = std::string("localedef -i ") + k.source + " -f " + k.charmap + " '" +
                                (locales / k.locale).string() + "' > /dev/null 2>&1";
            ASSERT_EQ(std::system(build.c_str()), 0) << build;
        }
        auto c = fresh_folder(std::string("locale_") + k.locale);
        Result r = answer_on_terminal(drive_env(c, {{"LANG", k.locale}, {"LOCPATH", locales.string()}}), ENTER_THRICE);
        EXPECT_EQ(r.exit_code, 0);
        const std::string screen = as_on_terminal(first_run_screen_utf8());
        EXPECT_EQ(recode(r.out, k.charset, "UTF-8"), k.chinese ? screen : without_chinese(screen));
    }
    if (!missing.empty()) GTEST_SKIP() << "no locale source or charmap for" << missing;
}

TEST(SetupScreen, PipedOutputHasNoClearAndPlainLineFeeds) {
    auto c = fresh_folder("screen_pipe");
    // With pipes on both ends the expected text is used as it stands, without as_on_terminal, and
    // the line feeds serve as the Enter keys.
    Result r = run_piped(drive_env(c), "\n\n\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, first_run_screen_utf8());
}

// Keys at the first question, each typed once the reply to the one before is
// out, then Enter at the two others.
struct KeyCase {
    const char* name;
    std::vector<Step> first_question;
    // It starts right after the prompt's backspaces and ends before the next CR LF, beeps
    // included.
    std::string reply;  // what the first question shows from its default on
    std::string zeb_env;
};

// Each refused character gives two beeps. Up arrives as 0 and 48h, both refused, hence four beeps
// before the next key. Alt+N arrives as 0 and 31h: the zero beeps twice, but 31h is the character
// '1' and is taken as the answer, so that case needs no further key.
TEST(SetupKeys, RefusedKeysBeepTwiceAndExtendedKeysArriveAsTwoCharacters) {
    const std::string prompt = "[4]\b\b";
    const KeyCase cases[] = {
        {"b, then A kept as A", {{prompt, "b"}, {"\a\a", "A"}}, "\a\aA", "A11"},
        {"a kept in lower case", {{prompt, "a"}}, "a", "a11"},
        {"Alt+N: 0, then scan 31h", {{prompt, "\x1bn"}}, "\a\a1", "111"},
        {"Alt+B: 0, then scan 30h", {{prompt, "\x1b" "b"}}, "\a\a0", "011"},
        {"Up: 0, then scan 48h", {{prompt, "\x1b[A"}, {"\a\a\a\a", "7"}}, "\a\a\a\a7", "711"},
        {"F1 of the SS3 kind", {{prompt, "\x1bOP"}, {"\a\a\a\a", "9"}}, "\a\a\a\a9", "911"},
        {"Ctrl+Up: a scan code above 7Fh", {{prompt, "\x1b[1;5A"}, {"\a\a\a\a", "2"}}, "\a\a\a\a2", "211"},
        {"Delete", {{prompt, "\x1b[3~"}, {"\a\a\a\a", "3"}}, "\a\a\a\a3", "311"},
        {"the Backspace key", {{prompt, "\x7f"}, {"\a\a", "\r"}}, "\a\a4", "411"},
        {"a byte of 80h or more", {{prompt, "\xb0"}, {"\a\a", "5"}}, "\a\a5", "511"},
        {"Ctrl+\\, a key and no signal", {{prompt, "\x1c"}, {"\a\a", "6"}}, "\a\a6", "611"},
    };
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(k.name);
        // An empty folder for each case brings the default back to 4, which the prompt relies on.
        auto c = fresh_folder("keys");
        std::vector<Step> steps = k.first_question;
        // Enter takes the default 1 at both remaining questions, so every expected ZEB.ENV ends in
        // "11" and only its first character tests the key.
        steps.insert(steps.end(), {{"[1]\b\b", "\r"}, {"[1]\b\b", "\r"}});
        Result r = answer_on_terminal(drive_env(c, {{"ZEBPC_CONSOLE", "gb2312"}}), steps);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(read_file(c / "ZEB.ENV"), k.zeb_env);
        size_t from = r.out.find(prompt);
        // Has to be fatal: substr would throw if the prompt were not found.
        ASSERT_NE(from, std::string::npos);
        EXPECT_EQ(r.out.substr(from, r.out.find("\r\n", from) - from), prompt + k.reply);
    }
}

// On a UTF-8 terminal a typed character reaches DOS as its two GB2312 bytes, each
// a refused key; one GB2312 lacks reaches it as nothing.
TEST(SetupKeys, TypedChineseArrivesAsGb2312AndCharactersGb2312LacksAsNothing) {
    auto c = fresh_folder("typed_chinese");
    Result r = answer_on_terminal(drive_env(c), {{"[4]\b\b", "青€"}, {"\a\a\a\a", "8"}, {"[1]\b\b", "\r"}, {"[1]\b\b", "\r"}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("[4]\b\b\a\a\a\a8\r\n"), std::string::npos);
    EXPECT_EQ(read_file(c / "ZEB.ENV"), "811");
}

TEST(SetupKeys, StoredBadAnswerIsShownButEnterDoesNotTakeIt) {
    auto c = fresh_folder("bad_default");
    // Each character is the stored answer to one question, in order: x and 2 are not among the
    // choices of the first two, 1 is valid for the third. Enter on a bad default beeps like a
    // refused key, so 5 and 0 have to be typed, and the result is "501".
    write_file(c / "ZEB.ENV", "x21");
    Result r = answer_on_terminal(drive_env(c, {{"ZEBPC_CONSOLE", "gb2312"}}),
                                  {{"[x]\b\b", "\r"}, {"\a\a", "5"}, {"[2]\b\b", "\r"}, {"\a\a", "0"}, {"[1]\b\b", "\r"}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("[x]\b\b\a\a5"), std::string::npos);
    EXPECT_NE(r.out.find("[2]\b\b\a\a0"), std::string::npos);
    EXPECT_EQ(read_file(c / "ZEB.ENV"), "501");
    EXPECT_FALSE(has_file(c / "AUTOEXEC.BAT"));  // auto-start stayed 1
}

TEST(SetupKeys, CtrlCAtAnyQuestionEndsTheRunAndChangesNothing) {
    // Questions before the chosen one are answered with 1, which differs from the stored 3 at the
    // first, so an answer saved before the end would show in ZEB.ENV.
    for (int question = 0; question < 3; ++question) {
        SCOPED_TRACE(question);
        auto c = fresh_folder("ctrl_c");
        write_file(c / "ZEB.ENV", "310");
        write_file(c / "AUTOEXEC.BAT", "path c:\\dos\r\n");
        // The defaults come from the stored "310", one digit for each question.
        const char* prompts[] = {"[3]\b\b", "[1]\b\b", "[0]\b\b"};
        PtyRun run(drive_env(c));
        for (int q = 0; q <= question; ++q) {
            ASSERT_TRUE(run.wait_for(prompts[q]));
            run.send(q == question ? "\x03" : "1");
        }
        Result r = run.finish();
        // Ctrl+C is an ordinary end with code 0, unlike the signals in the next test.
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(run.terminal_cooked());
        EXPECT_EQ(r.out.substr(r.out.size() - 4), "^C\r\n");
        EXPECT_EQ(read_file(c / "ZEB.ENV"), "310");
        EXPECT_EQ(read_file(c / "AUTOEXEC.BAT"), "path c:\\dos\r\n");
        EXPECT_FALSE(has_file(c / "AUTOEXEC.OLD"));
    }
}

TEST(SetupKeys, SignalsAndCrashesLeaveTheTerminalAsItWas) {
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
        SCOPED_TRACE(sig);
        auto c = fresh_folder("signal");
        PtyRun run(drive_env(c));
        // The signal must arrive while a question waits, when the terminal is in raw mode.
        ASSERT_TRUE(run.wait_for("]\b\b"));
        // Without this check the one after the run would also pass if setup had never changed the
        // terminal.
        EXPECT_FALSE(run.terminal_cooked());
        kill(run.pid, sig);
        Result r = run.finish();
        // For example 143 for SIGTERM, which is signal 15.
        EXPECT_EQ(r.exit_code, 128 + sig);
        EXPECT_TRUE(run.terminal_cooked());
        EXPECT_FALSE(has_file(c / "ZEB.ENV"));
    }
}

}  // namespace
}  // namespace setup_test
