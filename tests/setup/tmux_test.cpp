// The screen as a real terminal emulator lays it out: tmux, when it is installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/setup_harness.h"

namespace setup_test {
namespace {

std::string shell(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST(SetupInTmux, CursorSitsOnTheDefaultAfterTheFullwidthPrompt) {
    if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    auto c = fresh_folder("tmux");
    const std::string tmux = "tmux -L zeb-setup-test-" + std::to_string(getpid()) + " ";
    std::string run = "env -i PATH=/usr/bin:/bin LANG=C.UTF-8 ZEBPC_DRIVES=C=" + c.string() + " " ZEB_SETUP_BIN;
    ASSERT_EQ(std::system((tmux + "new-session -d -x 100 -y 40 '" + run + "; sleep 60'").c_str()), 0);
    std::string screen;
    for (int i = 0; i < 400 && screen.find("[4]") == std::string::npos; ++i) {
        usleep(25000);  // until setup has drawn its first question
        screen = shell(tmux + "capture-pane -p");
    }
    std::string cursor = shell(tmux + "display -p '#{cursor_x},#{cursor_y}'");
    std::system((tmux + "kill-server").c_str());
    EXPECT_NE(screen.find("\n      请您选择 ：[4]\n"), std::string::npos) << screen;
    // Six blanks, four Chinese characters, a blank, a fullwidth colon, the bracket.
    EXPECT_EQ(cursor, "18,11\n");
}

}  // namespace
}  // namespace setup_test
