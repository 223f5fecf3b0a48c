// The setup program on the emulated PC, its console on the host terminal.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/boot.h"
#include "host/profile.h"
#include "host/screen_text.h"
#include "host/terminal.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
    // Any argument ends the run here: a request for help prints to stdout with status 0, anything
    // else prints the same help to stderr with 2.
    if (argc > 1) {
        bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        std::fputs(host::profile_help("setup").c_str(), help ? stdout : stderr);
        return help ? 0 : 2;
    }
    host::Profile profile;
    std::string err = host::load_profile(profile);
    // Each stage runs only while err is empty, so the first failure is the one reported, and a
    // wrong snapshot name stops the start before the machine boots.
    if (err.empty() && !profile.snapshot.empty() && !host::is_text_snapshot(profile.snapshot))
        err = "ZEBPC_SNAPSHOT: setup has a text console only: name a FILE.txt";
    if (err.empty()) err = host::boot_machine(profile);
    if (err.empty()) err = host::start_terminal(profile.console);
    if (!err.empty()) {
        std::fprintf(stderr, "setup: %s\n", err.c_str());
        return 2;
    }
    host::apply_faults(profile);
    int rc = host::run_program("setup", [] { return int(setup_main()); });
    host::stop_terminal();
    // However the run ended: the screen it left is what a script checks.
    if (!profile.snapshot.empty()) {
        if (std::string e = host::write_text_file(profile.snapshot, host::console_text()); !e.empty()) {
            std::fprintf(stderr, "setup: snapshot: %s\n", e.c_str());
            // Only a run that ended well takes on status 4; a failed one keeps its own code.
            if (rc == 0) rc = 4;
        }
    }
    return rc;
}
