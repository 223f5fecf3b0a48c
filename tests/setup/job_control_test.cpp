// setup stopped and continued by job control while a question waits: the
// shell gets its terminal back in the normal mode, and the question is shown
// again and takes keys one at a time after `fg`.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "tests/support/setup_harness.h"

namespace setup_test {
namespace {

// What a shell may do to the terminal while its job is stopped.
void cook(int tty) {
    struct termios t{};
    ASSERT_EQ(tcgetattr(tty, &t), 0);
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_iflag |= ICRNL;
    ASSERT_EQ(tcsetattr(tty, TCSANOW, &t), 0);
}

TEST(SetupJobControl, StoppedAndContinuedTheQuestionStillTakesOneKey) {
    struct Case {
        const char* name;
        int sig;
        const char* key;  // typed instead of sending `sig`
        bool catchable;   // SIGSTOP cannot be caught: the terminal stays raw while stopped
    } cases[] = {
        {"SIGTSTP", SIGTSTP, nullptr, true}, {"SIGTTIN", SIGTTIN, nullptr, true},
        {"SIGTTOU", SIGTTOU, nullptr, true}, {"SIGSTOP", SIGSTOP, nullptr, false},
        {"Ctrl+Z typed", 0, "\x1a", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = fresh_folder("job_control");
        PtyRun run(drive_env(c, {{"ZEBPC_CONSOLE", "gb2312"}}), true);
        const std::string prompt = "[4]\b\b";
        ASSERT_TRUE(run.wait_for(prompt));
        if (k.key) {
            run.send(k.key);
        } else {
            kill(run.pid, k.sig);
        }
        ASSERT_TRUE(run.wait_stopped());
        if (k.catchable) {
            EXPECT_TRUE(run.terminal_cooked());
        }
        cook(run.master);
        kill(run.pid, SIGCONT);
        ASSERT_TRUE(run.wait_for("")) << "raw mode again";
        run.send("5");  // no Enter: the next question shows only if the key was taken
        ASSERT_TRUE(run.wait_for("[1]\b\b"));
        run.send("\r");
        ASSERT_TRUE(run.wait_for("[1]\b\b"));
        run.send("\r");
        Result r = run.finish();
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(run.terminal_cooked());
        EXPECT_EQ(read_file(c / "ZEB.ENV"), "511");
        size_t from = r.out.find(prompt);
        ASSERT_NE(from, std::string::npos);
        // The shell had the terminal: the question again over the cursor's line,
        // then the key once, not echoed.
        EXPECT_EQ(r.out.substr(from, r.out.find("\r\n", from) - from),
                  prompt + "\r\x1b[K" + gb("      请您选择 ：") + prompt + "5");
    }
}

}  // namespace
}  // namespace setup_test
