// envset in a real window under Xvfb, driven by real key presses (xdotool).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

bool have(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_extra = {}) {
    pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env_extra) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int wait_for(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -2;
}

TEST(EnvsetWindow, RealKeyPressesReachTheDialog) {
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    fs::path drive = e2e::fresh_folder("window");
    const std::string display = ":" + std::to_string(90 + getpid() % 100);
    pid_t xvfb = spawn({"Xvfb", display, "-screen", "0", "1400x1100x24", "-nolisten", "tcp"});
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    std::vector<std::string> env = {"DISPLAY=" + display, "ZEBPC_DISPLAY=window", "ZEBPC_DRIVES=C=" + drive.string(),
                                    "ZEBPC_DATE=2026-12-20", "SDL_AUDIODRIVER=dummy",
                                    // The display libraries SDL loads keep memory to the end; the
                                    // headless runs look for leaks of this program's own.
                                    "ASAN_OPTIONS=detect_leaks=0"};
    pid_t envset = spawn({ZEB_ENVSET_BIN}, env);
    // Space steps the library drive from C to D; Tab leaves and saves.
    std::string sync = "env DISPLAY=" + display + " xdotool search --sync --onlyvisible --name envset windowfocus --sync";
    int found = std::system(("timeout 20 " + sync + " > /dev/null 2>&1").c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string keys = "DISPLAY=" + display + " xdotool key --delay 150 space Tab";
    int typed = std::system(keys.c_str());
    int code = wait_for(envset, 20);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    ASSERT_EQ(found, 0);
    ASSERT_EQ(typed, 0);
    EXPECT_EQ(code, 0);
    std::string def = e2e::read_file(drive / "ZEB.DEF");
    ASSERT_EQ(def.size(), 92u);
    EXPECT_EQ(def[0], 'D');
    EXPECT_EQ(def[1], 'C');
}

}  // namespace
