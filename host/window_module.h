// The window lives in a module of its own (libzeb_window.so, next to the program),
// loaded only when a window is wanted: a headless run or setup never maps SDL and
// the libraries it pulls in. The module takes the rest of the host from the program.
//
// The module carries a C++ run-time of its own, so no exception may pass between it
// and the program, either way: the module reports what ended a wait, the program
// acts on it in its own code, and the module reaches the keyboard only through the
// guarded calls below, which hold what the machine throws for the wait to throw again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/keyboard.h"

namespace host {

// What ended one wait of the window.
enum class WindowWait : uint8_t {
    Input,    // something reached the keyboard
    Closed,   // the window was closed: the machine is switched off
    Woken,    // wake() was called
    Stopped,  // a guarded call ended the run (it is held)
    Failed,   // the window itself failed
};

struct WindowCalls {
    std::string (*start)(const std::string& title);
    void (*close)();
    // Shows the screen, then takes the host's events until one of the above.
    WindowWait (*wait)();
    // Ends a wait from another thread.
    void (*wake)();
};

// Loads the module and opens the window through it; an error line or "". A signal
// that ends a session (TERM, INT, HUP) switches the machine off from then on.
std::string start_window_module(const std::string& title);
// Closes a window start_window_module opened.
void close_window_module();

// The program waits for a key through these calls: the machine's idle hook.
void wait_through_window(const WindowCalls& calls);

// Thrown (in the program's own code) when a signal switched the machine off.
struct SwitchedOff {
    int signal;
};
// The machine is to be switched off for this signal at the end of the current
// wait; the window is woken for it. Safe from any thread.
void switch_off_for(int signal, const WindowCalls& calls);

// The keyboard calls of pc/keyboard.h, for the module. Once one ended the run
// inside (Ctrl+Alt+Del restarts the machine), what ended it is held, the calls do
// nothing, and the wait throws it.
namespace guarded {
// A guarded call ended the run: the wait ends at once.
bool held();
void key_event(pc::Key k, bool down);
// host/typing.h's calls: true when something was typed.
bool type_text(const std::string& utf8, void (*beep)());
bool type_pasted(const std::string& text, void (*beep)());
bool type_key_text(pc::Key k, const std::string& text, void (*beep)());
}  // namespace guarded

}  // namespace host

// The module's one entry point, looked up by name.
extern "C" const host::WindowCalls* zeb_window_calls();
