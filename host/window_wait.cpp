// The program's side of the window module: the machine waits for keys through it,
// and whatever ends the run is thrown here, never inside the module.
#include <atomic>
#include <exception>
#include <utility>

#include "host/typing.h"
#include "host/window_module.h"
#include "pc/machine.h"

namespace host {

namespace {

std::exception_ptr s_held;  // what the machine threw inside a guarded call
std::atomic<int> s_signal{0};

// f's answer, or false when the machine threw (or had thrown) inside.
template <typename F>
bool guard(F&& f) {
    if (s_held) return false;
    try {
        return f();
    } catch (...) {
        s_held = std::current_exception();
        return false;
    }
}

}  // namespace

void wait_through_window(const WindowCalls& calls) {
    s_held = nullptr;
    pc::set_idle_hook([calls] {
        for (;;) {
            const WindowWait w = calls.wait();
            if (s_held) std::rethrow_exception(std::exchange(s_held, nullptr));
            if (int sig = s_signal.load()) throw SwitchedOff{sig};
            switch (w) {
                case WindowWait::Input: return;
                case WindowWait::Closed: throw pc::PowerOff{};
                case WindowWait::Failed: throw pc::MachineFault("the window stopped working");
                case WindowWait::Woken:
                case WindowWait::Stopped: break;
            }
        }
    });
}

void switch_off_for(int signal, const WindowCalls& calls) {
    int none = 0;
    s_signal.compare_exchange_strong(none, signal);
    calls.wake();
}

namespace guarded {
bool held() { return s_held != nullptr; }
void key_event(pc::Key k, bool down) {
    guard([&] {
        pc::key_event(k, down);
        return true;
    });
}
bool type_text(const std::string& utf8, void (*beep)()) {
    return guard([&] { return host::type_text(utf8, beep); });
}
bool type_pasted(const std::string& text, void (*beep)()) {
    return guard([&] { return host::type_pasted(text, beep); });
}
bool type_key_text(pc::Key k, const std::string& text, void (*beep)()) {
    return guard([&] { return host::type_key_text(k, text, beep); });
}
}  // namespace guarded

}  // namespace host
