// envset on the emulated PC: the machine profile, the boot with the resident
// Chinese system and the ASCII font, the run, and how the run ends.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "host/boot.h"
#include "host/profile.h"
#include "host/session.h"
#include "host/window_module.h"
#include "pc/dos.h"
#include "pc/dos_host.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/resident.h"
#include "pc/vga.h"

namespace {

// A run that did all it does but could not write a picture it was asked for.
constexpr int EXIT_SNAPSHOT_FAILED = 4;

int fail_start(const std::string& why) {
    std::fprintf(stderr, "envset: %s\n", why.c_str());
    return 2;
}

void report_snapshot(const std::string& path) {
    if (path.empty()) return;
    std::string e = host::snapshot(path);
    if (!e.empty())
        std::fprintf(stderr, "envset: snapshot: %s\n", e.c_str());
    else
        std::fprintf(stderr, "envset: screen written to %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(host::profile_help("envset").c_str(), stdout);
            return 0;
        }
    }
    host::Profile profile;
    if (std::string e = host::load_profile(profile); !e.empty()) return fail_start(e);
    std::vector<host::ScriptStep> script;
    if (std::string e = host::parse_key_script(profile.keys, script); !e.empty()) return fail_start(e);
    // The window takes its keys from the person in front of it; a script would race them.
    if (profile.display == "window" && !profile.keys.empty())
        return fail_start("ZEBPC_KEYS: a key script runs headless only; leave ZEBPC_DISPLAY unset or set it to headless");
    if (!profile.font_gb2312.empty())
        if (std::string e = pc::use_gb2312_font_file(profile.font_gb2312); !e.empty()) return fail_start(e);
    if (!profile.font_ascii.empty())
        if (std::string e = pc::use_ascii_font_file(profile.font_ascii); !e.empty()) return fail_start(e);

    if (std::string e = host::boot_envset_machine(profile); !e.empty()) return fail_start(e);
    host::apply_faults(profile);

    bool window = profile.display == "window";
    if (window) {
        if (std::string e = host::start_window_module("青禾录 envset"); !e.empty()) return fail_start(e);
    } else {
        host::start_headless("envset", script);
    }
    int code;
    try {
        code = host::run_program("envset", [] { return int(envset_main()); });
    } catch (const host::ScriptEnded&) {
        if (script.empty())
            std::fprintf(stderr, "envset: a headless run needs a key script (ZEBPC_KEYS), and the program waits for "
                                 "a key; give one, e.g. ZEBPC_KEYS=\"Space Tab\", or run where a display is\n");
        else
            std::fprintf(stderr, "envset: the key script ended while the program waits for a key\n");
        report_snapshot(profile.snapshot);
        return 3;
    } catch (const host::SwitchedOff& off) {
        // The machine is off, as when the window is closed; the status says why, as
        // a shell gives it for a program a signal ended.
        std::fprintf(stderr, "envset: switched off by SIG%s\n", sigabbrev_np(off.signal));
        code = 128 + off.signal;
    }
    if (window) host::close_window_module();
    report_snapshot(profile.snapshot);
    if (code == 0 && host::snapshot_failed()) code = EXIT_SNAPSHOT_FAILED;
    return code;
}
