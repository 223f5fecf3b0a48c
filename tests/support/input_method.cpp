#include "tests/support/input_method.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/shell.h"
#include "tests/support/xvfb.h"

namespace test_support {

namespace {

// Debian's place for ibus's settings store that keeps them in memory: the test
// neither reads nor changes the user's.
const char* const kMemoryConfig = "/usr/libexec/ibus-memconf";

}  // namespace

InputMethod::InputMethod(const std::string& display, const std::string& home) {
    for (const char* tool : {"dbus-daemon", "ibus-daemon", "ibus"})
        if (!have_tool(tool)) {
            why_not_ = std::string(tool) + " is not installed (packages dbus-daemon, ibus, ibus-libpinyin)";
            return;
        }
    if (!std::filesystem::exists(kMemoryConfig)) {
        why_not_ = std::string(kMemoryConfig) + " is not there (package ibus)";
        return;
    }
    // A session bus of its own: its address, then its pid.
    std::string bus = output_of("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null");
    size_t nl = bus.find('\n');
    if (nl == std::string::npos) {
        why_not_ = "dbus-daemon --session did not start";
        return;
    }
    bus_ = bus.substr(0, nl);
    bus_pid_ = pid_t(std::atoi(bus.c_str() + nl + 1));
    config_ = home + "/.config";
    env_ = "DISPLAY=" + display + " DBUS_SESSION_BUS_ADDRESS='" + bus_ + "' HOME='" + home + "' XDG_CONFIG_HOME='" +
           home + "/.config' XDG_CACHE_HOME='" + home + "/.cache' GSETTINGS_BACKEND=memory";
    run(std::string("ibus-daemon --daemonize --replace --xim --panel=disable --config=") + kMemoryConfig +
        " > /dev/null 2>&1");
    for (int i = 0; i < 100 && !started(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        address_ = run("ibus address 2>/dev/null");
    }
    if (!started()) {
        why_not_ = "ibus-daemon did not start";
        return;
    }
    if (run("ibus list-engine 2>/dev/null").find("libpinyin") == std::string::npos) {
        why_not_ = "ibus has no libpinyin engine (package ibus-libpinyin)";
        return;
    }
    // The engine every input context then starts with.
    for (int i = 0; i < 50 && run("ibus engine 2>/dev/null") != "libpinyin"; ++i) {
        run("ibus engine libpinyin > /dev/null 2>&1");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (run("ibus engine 2>/dev/null") != "libpinyin") why_not_ = "ibus would not take the libpinyin engine";
}

InputMethod::~InputMethod() {
    if (started()) run("ibus exit > /dev/null 2>&1");
    // The services the bus started end with it.
    if (bus_pid_ > 0) kill(bus_pid_, SIGTERM);
}

std::vector<std::string> InputMethod::client_env() const {
    // SDL on X11 takes ibus by SDL_IM_MODULE or XMODIFIERS, and finds it by the
    // address file under XDG_CONFIG_HOME (it reads no IBUS_ADDRESS).
    return {"DBUS_SESSION_BUS_ADDRESS=" + bus_, "XDG_CONFIG_HOME=" + config_, "SDL_IM_MODULE=ibus",
            "XMODIFIERS=@im=ibus"};
}

std::string InputMethod::run(const std::string& command) const {
    std::string out = output_of(env_ + " " + command);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace test_support
