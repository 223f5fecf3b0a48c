// Finds the window module next to the program and opens the window through it.
#include <dlfcn.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/window_module.h"

namespace host {

namespace {
const WindowCalls* s_calls = nullptr;
// The window is open: a signal wakes it. Once it is closed a signal does what it
// does by default.
std::mutex s_open_lock;
bool s_open = false;
}  // namespace

std::string start_window_module(const std::string& title) {
    char self[PATH_MAX];
    const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self);
    if (len <= 0 || size_t(len) >= sizeof self)
        return std::string("no window can be opened: cannot find this program's folder: ") +
               (len < 0 ? std::strerror(errno) : "name too long");
    std::string module(self, size_t(len));
    module = module.substr(0, module.rfind('/') + 1) + "libzeb_window.so";
    // Every symbol at once: a module that does not fit this program fails here, with
    // its reason, not at the first call that needs the missing piece.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return "no window can be opened: " + std::string(dlerror());
    auto entry = reinterpret_cast<const WindowCalls* (*)()>(dlsym(handle, "zeb_window_calls"));
    if (!entry) return "no window can be opened: " + module + " has no window in it";
    s_calls = entry();
    // TERM, INT and HUP wait for one thread of the program's own, blocked in every
    // other (SDL's threads start with this mask): a signal switches the machine off at
    // the end of the current wait, as closing the window does.
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, sig);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    std::string e = s_calls->start(title);
    if (!e.empty()) {
        pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
        return e;
    }
    wait_through_window(*s_calls);
    s_open = true;
    std::thread([ending, calls = s_calls] {
        for (int sig; sigwait(&ending, &sig) == 0;) {
            std::lock_guard<std::mutex> open(s_open_lock);
            if (s_open) {
                switch_off_for(sig, *calls);
                continue;
            }
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, sig);
            pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            raise(sig);
        }
    }).detach();
    return "";
}

void close_window_module() {
    if (!s_calls) return;
    std::lock_guard<std::mutex> open(s_open_lock);
    s_open = false;
    s_calls->close();
}

}  // namespace host
