// The window lives in a module of its own (libzeb_window.so, next to the program),
// loaded only when a window is wanted: a headless run or setup never maps SDL and
// the libraries it pulls in. The module takes the rest of the host from the program.
#pragma once
#include <string>

namespace host {

struct WindowCalls {
    std::string (*start)(const std::string& title);
    void (*close)();
};

// Loads the module and opens the window through it; an error line or "".
std::string start_window_module(const std::string& title);
// Closes a window start_window_module opened.
void close_window_module();

}  // namespace host

// The module's one entry point, looked up by name.
extern "C" const host::WindowCalls* zeb_window_calls();
