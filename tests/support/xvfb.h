// An X server of the test's own (Xvfb), for window tests, and the tools they drive it with.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

// True when the tool is on PATH.
bool have_tool(const char* tool);

// Xvfb on a display number it picks itself (-displayfd), so that parallel tests never
// meet; ready once constructed, stopped when destroyed. display() is empty when it
// could not start.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen = "1400x1100x24");
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A display string no X server answers at.
std::string dead_display();

// A child process with extra environment entries, its standard error into a file
// when one is named; its pid.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_extra = {},
            const std::string& stderr_file = "");
// Its exit code, -1 for a signal, or -2 after killing it once `seconds` passed.
int wait_for(pid_t pid, int seconds);
// How it ended, for messages: "exit 0", "signal 6 (core dumped)", or "still running"
// (and killed) once `seconds` passed.
std::string wait_status(pid_t pid, int seconds);

// Asks a window to close as its close button does (WM_DELETE_WINDOW), the window
// found by the first visible one whose name holds `name`; false when none is found.
bool ask_to_close(const std::string& display, const std::string& name);

}  // namespace test_support
