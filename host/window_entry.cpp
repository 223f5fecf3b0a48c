// The window module's entry point: the window's calls (window.cpp).
#include "host/session.h"
#include "host/window_module.h"

extern "C" const host::WindowCalls* zeb_window_calls() {
    static const host::WindowCalls calls{host::start_window, host::close_window, host::wait_window,
                                         host::wake_window};
    return &calls;
}
