// envset in a browser page: the machine boots as on Linux, with drive C a folder
// of emscripten's file system that the page keeps file by file (store.js: IndexedDB,
// or the user's own folder). When the BIOS waits for a key the frame goes to the
// canvas and the program sleeps (Asyncify) until the page has an event for it.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "host/boot.h"
#include "host/encoding.h"
#include "host/typing.h"
#include "host/web/dom_keys.h"
#include "host/web/page/page_side.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/dos_host.h"
#include "pc/pc.h"
#include "pc/resident.h"
#include "pc/vga.h"

// The page's side (zeb.js).
EM_JS(void, zeb_present, (const uint8_t* rgb, int width, int height), { Module.zebPresent(rgb, width, height); });
// The next event into buf: "k"/"u" (key down/up), then "1" when Ctrl or Alt is
// held, else "0", then code, tab, key; or "t" and committed text. 0 when none.
EM_JS(int, zeb_take_event, (char* buf, int size), { return Module.zebTakeEvent(buf, size); });
// Resolves when an event waits, or the page wants the machine off.
EM_ASYNC_JS(void, zeb_wait_event, (), { await Module.zebWaitEvent(); });
EM_JS(int, zeb_power_off_asked, (), { return Module.zebPowerOffAsked() ? 1 : 0; });
// Drive C's store (store.js): resolves when the change is stored, 0 kept, 1 the
// store is full, 2 it failed.
EM_ASYNC_JS(int, zeb_store, (int event, int a, const char* name, int b, const char* name2), {
    return await Module.zebStore(event, a, UTF8ToString(name), b, UTF8ToString(name2));
});

// A DOS call on drive C returns only once its change is stored, or fails as a
// host's disk would: full, or an I/O error (a critical error the program sees).
int host::web::store_change(pc::MirrorEvent event, int a, const char* name, int b, const char* name2) {
    switch (zeb_store(int(event), a, name, b, name2)) {
    case 0: return 0;
    case 1: return ENOSPC;
    default: return EIO;
    }
}

namespace {

host::web::DomKeyboard s_keyboard;

void present() {
    int h = pc::visible_height();
    if (h <= 0) return;
    std::vector<uint8_t> rgb = pc::render_rgb();
    zeb_present(rgb.data(), pc::SCREEN_WIDTH, h);
}

uint8_t shift_flags() { return pc::peekb(pc::BIOS_DATA_SEG, pc::BDA_SHIFT_FLAGS); }

void send(const std::vector<host::KeyEvent::Press>& presses) {
    for (const auto& p : presses) pc::key_event(p.key, p.down);
}

// Committed text: ASCII as the keys that type it, GB2312 characters as the input
// method hands them over; characters GB2312 lacks are dropped.
void type_text(const std::string& utf8) {
    size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        std::string ch = utf8.substr(i, len);
        i += len;
        if (len == 1) {
            std::vector<host::KeyEvent::Press> presses;
            if (host::char_presses(char32_t(c), shift_flags(), presses)) send(presses);
        } else if (auto gb = host::utf8_to_gb2312(ch)) {
            pc::type_gb2312(*gb);
        }
    }
}

// Every waiting event; true when one reached the keyboard.
bool deliver_events() {
    static char buf[4096];
    bool delivered = false;
    while (int n = zeb_take_event(buf, sizeof buf)) {
        std::string e(buf, size_t(n));
        if (e[0] == 't') {
            type_text(e.substr(1));
            delivered = true;
        } else if (e.size() >= 2) {
            size_t tab = e.find('\t', 2);
            if (tab == std::string::npos) continue;
            auto presses = s_keyboard.presses(std::string_view(e).substr(2, tab - 2), std::string_view(e).substr(tab + 1),
                                              e[0] == 'k', e[1] == '1', shift_flags());
            send(presses);
            delivered = delivered || !presses.empty();
        }
    }
    return delivered;
}

}  // namespace

extern "C" {

// One run of envset on a freshly booted machine; its exit code (2 when the
// machine could not start, with the reason on the console).
EMSCRIPTEN_KEEPALIVE int zeb_run(const char* date) {
    host::Profile profile;
    profile.drives['C'] = "/c";
    // A date the page cannot read leaves today's, as an unset one does.
    if (pc::DosDate d; date && *date && host::parse_date(date, d)) profile.date = d;
    pc::dos_set_mirror(host::web::store_change);
    if (std::string e = host::boot_envset_machine(profile); !e.empty()) {
        std::fprintf(stderr, "envset: %s\n", e.c_str());
        return 2;
    }
    s_keyboard = {};
    pc::set_idle_hook([] {
        present();
        for (;;) {
            if (zeb_power_off_asked()) throw pc::PowerOff{};
            if (deliver_events()) return;
            zeb_wait_event();
        }
    });
    int code = host::run_program("envset", [] { return int(envset_main()); });
    present();
    return code;
}

// The name of the Chinese system a ZEB.ENV code names, in UTF-8; "" for none.
EMSCRIPTEN_KEEPALIVE const char* zeb_system_name(int code) {
    static std::string name;
    const char* n = pc::chinese_system_name(char(code));
    name = n ? host::gb2312_to_utf8(n) : "";
    return name.c_str();
}

}  // extern "C"
