// The screen as a real terminal emulator lays it out: tmux, when it is installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/setup_harness.h"
#include "tests/support/shell.h"

namespace setup_test {
namespace {

using test_support::output_of;

TEST(SetupInTmux, CursorSitsOnTheDefaultAfterTheFullwidthPrompt) {
    if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    auto c = fresh_folder("tmux");
    const std::string tmux = "tmux -L zeb-setup-test-" + std::to_string(getpid()) + " ";
    std::string run = "env -i PATH=/usr/bin:/bin LANG=C.UTF-8 ZEBPC_DRIVES=C=" + c.string() + " " ZEB_SETUP_BIN;
    ASSERT_EQ(std::system((tmux + "new-session -d -x 100 -y 40 '" + run + "; sleep 60'").c_str()), 0);
    std::string screen;
    for (int i = 0; i < 400 && screen.find("[4]") == std::string::npos; ++i) {
        usleep(25000);  // until setup has drawn its first question
        screen = output_of(tmux + "capture-pane -p");
    }
    std::string cursor = output_of(tmux + "display -p '#{cursor_x},#{cursor_y}'");
    std::system((tmux + "kill-server").c_str());
    EXPECT_NE(screen.find("\n      请您选择 ：[4]\n"), std::string::npos) << screen;
    // Six blanks, four Chinese characters, a blank, a fullwidth colon, the bracket.
    EXPECT_EQ(cursor, "18,11\n");
}

// A pane of its own tmux server, ended with the test.
struct Pane {
    std::string tmux = "tmux -L zeb-setup-job-test-" + std::to_string(getpid()) + " ";
    ~Pane() { std::system((tmux + "kill-server").c_str()); }
    std::string screen() { return output_of(tmux + "capture-pane -p"); }
    void keys(const std::string& k) { std::system((tmux + "send-keys " + k).c_str()); }
    // Until `pred` holds or some seconds have passed; the screen is the clock.
    template <class Pred>
    bool wait(Pred pred) {
        for (int i = 0; i < 400; ++i) {
            if (pred()) return true;
            usleep(25000);
        }
        return false;
    }
    bool wait_text(const std::string& text) {
        return wait([&] { return screen().find(text) != std::string::npos; });
    }
    bool wait_raw() {
        std::string tty = output_of(tmux + "display -p '#{pane_tty}'");
        tty.erase(tty.find_last_not_of('\n') + 1);
        int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY);
        if (fd < 0) return false;
        bool raw = wait([&] {
            struct termios t{};
            return tcgetattr(fd, &t) == 0 && !(t.c_lflag & (ICANON | ECHO));
        });
        close(fd);
        return raw;
    }
};

TEST(SetupInTmux, CtrlZInABashThenFgAndTheQuestionTakesOneKey) {
    if (std::system("command -v tmux > /dev/null 2>&1 && command -v bash > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux or bash is not installed";
    auto c = fresh_folder("tmux_job");
    Pane pane;
    std::string bash = "env -i PATH=/usr/bin:/bin LANG=C.UTF-8 ZEBPC_DRIVES=C=" + c.string() + " bash --norc --noprofile -i";
    ASSERT_EQ(std::system((pane.tmux + "new-session -d -x 100 -y 40 '" + bash + "'").c_str()), 0);
    pane.keys(std::string("'") + ZEB_SETUP_BIN + "' Enter");
    ASSERT_TRUE(pane.wait_text("[4]")) << pane.screen();
    pane.keys("C-z");
    ASSERT_TRUE(pane.wait_text("Stopped")) << pane.screen();
    pane.keys("fg Enter");
    // bash names the job once it has left its own line editing, then continues it
    ASSERT_TRUE(pane.wait_text(std::string("fg\n") + ZEB_SETUP_BIN + "\n")) << pane.screen();
    ASSERT_TRUE(pane.wait_raw());
    // The question it waits on is shown again, the cursor on its default.
    const std::string question = "      请您选择 ：[";
    ASSERT_TRUE(pane.wait_text(ZEB_SETUP_BIN + ("\n" + question + "4]"))) << pane.screen();
    pane.keys("5");  // no Enter
    ASSERT_TRUE(pane.wait_text("您使用的显示器")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.wait_text("是否自动进入青禾录")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.wait_text("设置完毕")) << pane.screen();
    // the key once, as setup writes it over the default: the terminal did not echo it
    EXPECT_NE(pane.screen().find(ZEB_SETUP_BIN + ("\n" + question + "5]\n")), std::string::npos) << pane.screen();
    EXPECT_TRUE(pane.wait([&] { return read_file(c / "ZEB.ENV") == "511"; }));
}

}  // namespace
}  // namespace setup_test
