// How the keys reach the program and the screen reaches the user: a key script
// (headless) or a window. The two ways share this one header; headless.cpp
// holds the script runner and snapshot, window.cpp the window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/keyscript.h"

namespace host {

// Thrown by the headless idle hook when the program waits and the script is used up.
struct ScriptEnded {};

// Headless: every step is taken when the program waits for a key with an empty
// BIOS buffer; snap: steps write the screen at that moment.
// A snap: step that fails says so with the program's name.
void start_headless(const char* program, std::vector<ScriptStep> steps);

// The window; an error line or "". wait_window is the machine's wait through it
// (window_module.h), wake_window ends such a wait from another thread.
std::string start_window(const std::string& title);
void close_window();
enum class WindowWait : uint8_t;
WindowWait wait_window();
void wake_window();

// Writes the screen to a PNG; an error line or "".
std::string snapshot(const std::string& path);
// Some snapshot of this run could not be written.
bool snapshot_failed();

}  // namespace host
