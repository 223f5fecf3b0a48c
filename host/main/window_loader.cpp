// Finds the window module next to the program and opens the window through it.
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "host/window_module.h"

namespace host {

namespace {
const WindowCalls* s_calls = nullptr;
}  // namespace

std::string start_window_module(const std::string& title) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "no window can be opened: cannot find this program's folder: " + ec.message();
    std::filesystem::path module = self.parent_path() / "libzeb_window.so";
    // Every symbol at once: a module that does not fit this program fails here, with
    // its reason, not at the first call that needs the missing piece.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return "no window can be opened: " + std::string(dlerror());
    auto entry = reinterpret_cast<const WindowCalls* (*)()>(dlsym(handle, "zeb_window_calls"));
    if (!entry) return "no window can be opened: " + module.string() + " has no window in it";
    s_calls = entry();
    return s_calls->start(title);
}

void close_window_module() {
    if (s_calls) s_calls->close();
}

}  // namespace host
