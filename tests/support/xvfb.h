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

// A child process with extra environment entries; its pid.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_extra = {});
// Its exit code, -1 for a signal, or -2 after killing it once `seconds` passed.
int wait_for(pid_t pid, int seconds);

}  // namespace test_support
