// A real input method for window tests: ibus with its pinyin engine on an X display,
// on a session bus and a home of its own (its settings in memory), as a desktop
// session would give a program, without one.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

class InputMethod {
public:
    // ibus on `display`, its files under `home`; ready once constructed (why_not()
    // empty), stopped when destroyed.
    InputMethod(const std::string& display, const std::string& home);
    ~InputMethod();
    InputMethod(const InputMethod&) = delete;
    InputMethod& operator=(const InputMethod&) = delete;
    // Why it could not start (a missing package, named), else empty.
    const std::string& why_not() const { return why_not_; }
    // The environment a program needs to type through it.
    std::vector<std::string> client_env() const;

private:
    // A command's standard output without its last line ends, run with this
    // session's environment.
    std::string run(const std::string& command) const;
    // Whether ibus-daemon answers with its address.
    bool started() const { return !address_.empty() && address_ != "(null)"; }
    std::string env_;  // that environment, as shell assignments
    std::string address_;
    std::string config_;
    std::string bus_;
    pid_t bus_pid_ = -1;
    std::string why_not_;
};

}  // namespace test_support
