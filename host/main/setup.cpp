// The setup program on the emulated PC, its console on the host terminal.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/boot.h"
#include "host/profile.h"
#include "host/terminal.h"
#include "setup/setup.h"

// An argument only leads to the help text: asked for by name it goes to standard output with code
// 0, otherwise to standard error with code 2.
int main(int argc, char** argv) {
    if (argc > 1) {
        bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        std::fputs(host::profile_help("setup").c_str(), help ? stdout : stderr);
        return help ? 0 : 2;
    }
    host::Profile profile;
    std::string err = host::load_profile(profile);
    if (err.empty()) err = host::boot_machine(profile);
    // The terminal comes last and only when err is still empty, so a bad profile or failed boot
    // leaves it untouched.
    if (err.empty()) err = host::start_terminal(profile.console);
    if (!err.empty()) {
        std::fprintf(stderr, "setup: %s\n", err.c_str());
        return 2;
    }
    host::apply_faults(profile);
    int rc = host::run_program("setup", [] { return int(setup_main()); });
    host::stop_terminal();
    return rc;
}
