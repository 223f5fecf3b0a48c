// Boots the emulated PC from a machine profile and runs a program on it.
#pragma once
#include <functional>
#include <string>

#include "host/profile.h"

namespace host {

// Powers on a machine with the profile's far heap, then sets up its DOS: drives,
// current directory, PATH and date. An error line or "".
std::string boot_machine(const Profile& p);
// envset's machine: the boot, the resident Chinese system (the profile's, else
// the one ZEB.ENV names as envset finds it), the ASCII font program, and the
// display in the graphics mode ZEB.ENV names. An error line or "".
std::string boot_envset_machine(const Profile& p);
// The injected faults of the profile (applied once the boot itself has read its files).
void apply_faults(const Profile& p);

// Runs the program's main on the machine; the process exit code. A DOS exit, a
// reset or power-off end the run like on the real machine.
int run_program(const char* name, const std::function<int()>& program_main);

}  // namespace host
