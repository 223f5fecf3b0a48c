// setup in the browser page: the same program and machine as build/host/setup,
// its DOS console a terminal on the page (terminal.js, xterm.js). Output goes to
// the terminal as UTF-8 and the terminal's bytes come back as keys, both through
// the Linux terminal's own conversion (host/terminal_text.cpp). Drive C is the
// page's store, as for envset.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "host/boot.h"
#include "host/encoding.h"
#include "host/profile.h"
#include "host/terminal_text.h"
#include "host/web/page/page_side.h"
#include "pc/console.h"
#include "pc/dos_host.h"
#include "pc/machine.h"
#include "setup/setup.h"

// The page's side (terminal.js, zeb.js).
EM_JS(void, zeb_terminal_write, (const char* text, int n), { Module.zebTerminalWrite(UTF8ToString(text, n)); });
EM_JS(void, zeb_terminal_clear, (), { Module.zebTerminalClear(); });
// The next event into buf; the terminal's are "d" and the bytes it sent. 0 when none.
EM_JS(int, zeb_setup_take_event, (char* buf, int size), { return Module.zebTakeEvent(buf, size); });
EM_ASYNC_JS(void, zeb_setup_wait_event, (), { await Module.zebWaitEvent(); });
EM_JS(int, zeb_setup_power_off_asked, (), { return Module.zebPowerOffAsked() ? 1 : 0; });

namespace {

host::TerminalText s_text;
host::TerminalInput s_input{true};
std::string s_said;     // the run's screen text, for a run the page answers itself
bool s_to_page = true;  // the text goes to the terminal

// What one piece of the terminal's data (a key, or a paste) types. The piece
// is whole, so that the pause after it ends a lone ESC as the Esc key.
void take_events() {
    static char buf[4096];
    while (int n = zeb_setup_take_event(buf, sizeof buf)) {
        if (buf[0] != 'd') continue;  // the canvas's keys are envset's
        for (int i = 1; i < n; ++i) s_input.feed(uint8_t(buf[i]));
        s_input.pause();
    }
}

int console_in() {
    for (;;) {
        if (s_input.has_byte()) return s_input.take();
        if (zeb_setup_power_off_asked()) throw pc::PowerOff{};
        take_events();
        if (!s_input.has_byte()) zeb_setup_wait_event();
    }
}

void console_out(const uint8_t* bytes, size_t n) {
    std::string text = s_text.convert(bytes, n);
    s_said += text;
    if (s_to_page && !text.empty()) zeb_terminal_write(text.data(), int(text.size()));
}

// A machine as build/host/setup boots it, drive C the page's store.
std::string boot(const char* date, bool to_page) {
    host::Profile profile;
    profile.drives['C'] = "/c";
    // A date the page cannot read stops the start, as envset's does.
    if (date && *date) {
        pc::DosDate d;
        if (!host::parse_date(date, d))
            return std::string("?date=") + host::shown_value(date) + " is not a date YYYY-MM-DD between 1980 and 2099";
        profile.date = d;
    }
    pc::dos_set_mirror(host::web::store_change);
    if (std::string e = host::boot_machine(profile); !e.empty()) return e;
    s_text = {};
    s_input = host::TerminalInput(true);
    s_said.clear();
    s_to_page = to_page;
    pc::ConsoleDevice d;
    d.read_byte = console_in;
    d.input_ready = [] { return s_input.has_byte(); };
    d.write = console_out;
    d.clear = [] {
        if (s_to_page) zeb_terminal_clear();
    };
    pc::set_console_device(std::move(d));
    return "";
}

}  // namespace

extern "C" {

// One run of setup on a freshly booted machine; its exit code (2 when the
// machine could not start, with the reason on the console).
EMSCRIPTEN_KEEPALIVE int zeb_setup_run(const char* date) {
    if (std::string e = boot(date, true); !e.empty()) {
        std::fprintf(stderr, "setup: %s\n", e.c_str());
        return 2;
    }
    return host::run_program("setup", [] { return int(setup_main()); });
}

// The page's selectors: setup's own change of ZEB.ENV with the system and the
// display given, the auto-start answer kept (0 where none was recorded, so that
// the selectors never put zeb into AUTOEXEC.BAT). setup's exit code; what it
// said on failure is zeb_setup_said().
EMSCRIPTEN_KEEPALIVE int zeb_write_env(int system, int display, const char* date) {
    if (std::string e = boot(date, false); !e.empty()) {
        s_said = e;
        return 2;
    }
    return host::run_program("setup", [&] {
        char codes[3];
        char previous;
        if (int16_t failed = setup_begin(codes, previous)) return int(failed);
        codes[0] = char(system);
        codes[1] = char(display);
        if (previous != '0' && previous != '1') codes[2] = '0';
        return int(setup_store(codes, previous));
    });
}

EMSCRIPTEN_KEEPALIVE const char* zeb_setup_said() { return s_said.c_str(); }

}  // extern "C"
