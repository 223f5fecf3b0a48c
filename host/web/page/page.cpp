// envset in a browser page: the machine boots as on Linux, with drive C a folder
// of emscripten's file system that the page keeps file by file (store.js: IndexedDB,
// or the user's own folder). When the BIOS waits for a key the frame goes to the
// canvas and the program sleeps (Asyncify) until the page has an event for it.
#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "host/boot.h"
#include "host/encoding.h"
#include "host/frame.h"
#include "host/text_selection.h"
#include "host/typing.h"
#include "host/web/dom_keys.h"
#include "host/web/page/page_side.h"
#include "host/web/live_text.h"
#include "pc/caret.h"
#include "pc/dos_host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/resident.h"
#include "pc/vga.h"
#include "settings/envformat/zeb_env.h"

// The page's side (zeb.js).
// The emulated screen as the program left it, 640 wide: the picture the page saves.
EM_JS(void, zeb_present, (const uint8_t* rgb, int width, int height), { Module.zebPresent(rgb, width, height); });
// The screen scaled for the canvas, in the canvas's own (device) pixels.
EM_JS(void, zeb_draw, (const uint8_t* rgb, int width, int height), { Module.zebDraw(rgb, width, height); });
// Where the program's text cursor is, in the canvas's pixels (shown 0 when hidden),
// for the input method's candidate box.
EM_JS(void, zeb_caret, (int shown, int x, int y, int w, int h), { Module.zebCaret(shown, x, y, w, h); });
// The next event into buf: "k"/"u" (key down/up), two hex digits of the modifiers
// held (host::web::held), code, tab, key; "t" and committed text; "p" and pasted
// text. 0 when none; minus the size needed when buf is too small.
EM_JS(int, zeb_take_event, (char* buf, int size), { return Module.zebTakeEvent(buf, size); });
// Resolves when an event waits, or the page wants the machine off.
EM_ASYNC_JS(void, zeb_wait_event, (), { await Module.zebWaitEvent(); });
EM_JS(int, zeb_power_off_asked, (), { return Module.zebPowerOffAsked() ? 1 : 0; });
// Drive C's store (store.js): resolves when the change is stored, 0 kept, 1 the
// store is full, 2 it failed.
EM_ASYNC_JS(int, zeb_store, (int event, int a, const char* name, int b, const char* name2),
            { return await Module.zebStore(event, a, UTF8ToString(name), b, UTF8ToString(name2)); });

// A DOS call on drive C returns only once its change is stored, or fails as a
// host's disk would: full, or an I/O error (a critical error the program sees).
int host::web::store_change(pc::MirrorEvent event, int a, const char* name, int b, const char* name2) {
    switch (zeb_store(int(event), a, name, b, name2)) {
        case 0: return 0;
        case 1: return ENOSPC;
        default: return EIO;
    }
}
EM_JS(void, zeb_beep, (), { Module.zebBeep(); });
// What the screen reader is to say now (host/web/live_text.h), lines apart.
EM_JS(void, zeb_live, (const char* text), { Module.zebLive(UTF8ToString(text)); });

namespace {

host::web::DomKeyboard s_keyboard;
std::vector<uint8_t> s_shown;  // the screen last presented, 640 wide
int s_shown_height = 0;
int s_room_w = 640, s_room_h = 480;  // the canvas's room, device pixels
bool s_smooth = false;
host::FrameRect s_frame{0, 0, 640, 480};

// The picture for the room: a whole multiple of 640 x 480 where one fits (the
// window's rule), else, or when the page asks for smooth scaling, the largest 4:3
// that fits, resampled by area.
void draw() {
    if (s_shown_height <= 0) return;
    host::FrameRect f = host::frame_rect(s_room_w, s_room_h);
    if (s_smooth) {
        f.w = std::min(s_room_w, s_room_h * 4 / 3);
        f.h = std::min(s_room_h, (f.w * 3 + 2) / 4);
    }
    if (f.w <= 0 || f.h <= 0) return;
    s_frame = f;
    std::vector<uint8_t> rgb =
        host::scale_rgb(host::with_selection(s_shown, s_shown_height), pc::SCREEN_WIDTH, s_shown_height, f.w, f.h);
    zeb_draw(rgb.data(), f.w, f.h);
}

void place_caret() {
    const pc::Caret c = pc::caret();
    if (!c.shown || s_shown_height <= 0) {
        zeb_caret(0, 0, 0, 0, 0);
        return;
    }
    auto x = [](int px) { return int(long(px) * s_frame.w / pc::SCREEN_WIDTH); };
    auto y = [](int py) { return int(long(py) * s_frame.h / s_shown_height); };
    zeb_caret(1, x(c.x0), y(c.y0), x(c.x1 + 1) - x(c.x0), y(c.y1 + 1) - y(c.y0));
}

void present() {
    int h = pc::visible_height();
    if (h <= 0) return;
    s_shown = pc::render_rgb();
    s_shown_height = h;
    zeb_present(s_shown.data(), pc::SCREEN_WIDTH, h);
    draw();
    place_caret();
    std::string said;
    for (const std::string& line : host::web::live_lines()) said += (said.empty() ? "" : "\n") + line;
    if (!said.empty()) zeb_live(said.c_str());
}

uint8_t shift_flags() { return pc::peekb(pc::BIOS_DATA_SEG, pc::BDA_SHIFT_FLAGS); }

// Every waiting event; true when one reached the keyboard.
bool deliver_events() {
    static std::vector<char> buf(4096);
    bool delivered = false;
    while (int n = zeb_take_event(buf.data(), int(buf.size()))) {
        if (n < 0) {  // a text longer than the buffer: it grows, the text stays whole
            buf.resize(size_t(-n));
            continue;
        }
        std::string e(buf.data(), size_t(n));
        if (e[0] == 't') {
            delivered = host::type_text(e.substr(1), zeb_beep) || delivered;
        } else if (e[0] == 'p') {
            delivered = host::type_pasted(e.substr(1), zeb_beep) || delivered;
        } else if (e.size() >= 3) {
            size_t tab = e.find('\t', 3);
            if (tab == std::string::npos) continue;
            const auto mods = uint8_t(std::strtoul(e.substr(1, 2).c_str(), nullptr, 16));
            const std::string_view ev(e);
            host::web::DomAction a =
                s_keyboard.event(ev.substr(3, tab - 3), ev.substr(tab + 1), e[0] == 'k', mods, shift_flags());
            for (const auto& p : a.presses) pc::key_event(p.key, p.down);
            if (!a.text.empty()) delivered = host::type_key_text(a.text_key, a.text, zeb_beep) || delivered;
            delivered = delivered || !a.presses.empty();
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
    // A date the page cannot read stops the start, as ZEBPC_DATE's does.
    if (date && *date) {
        pc::DosDate d;
        if (!host::parse_date(date, d)) {
            std::fprintf(stderr, "envset: ?date=%s is not a date YYYY-MM-DD between 1980 and 2099\n",
                         host::shown_value(date).c_str());
            return 2;
        }
        profile.date = d;
    }
    pc::dos_set_mirror(host::web::store_change);
    if (std::string e = host::boot_envset_machine(profile); !e.empty()) {
        std::fprintf(stderr, "envset: %s\n", e.c_str());
        return 2;
    }
    s_keyboard = {};
    host::clear_selection();
    host::web::reset_live_lines();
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

// The canvas's room in device pixels changed, or the scaling asked for: the last
// screen drawn again for it.
EMSCRIPTEN_KEEPALIVE void zeb_show(int room_w, int room_h, int smooth) {
    s_room_w = std::max(1, room_w);
    s_room_h = std::max(1, room_h);
    s_smooth = smooth != 0;
    draw();
    place_caret();
}

// The mouse over the canvas, in its pixels: 0 the left button pressed, 1 moved,
// 2 let go. The canvas holds the frame, the picture as draw() scaled it.
EMSCRIPTEN_KEEPALIVE void zeb_mouse(int what, int x, int y) {
    const host::Drag drag[] = {host::Drag::PRESS, host::Drag::MOVE, host::Drag::RELEASE};
    if (what < 0 || what > 2) return;
    if (host::selection_drag(drag[what], {0, 0, s_frame.w, s_frame.h}, x, y, s_shown_height)) draw();
}

// What Ctrl+C copies: the selected text, or the whole screen, in UTF-8.
EMSCRIPTEN_KEEPALIVE const char* zeb_copy_text() {
    static std::string text;
    text = host::selection_text();
    return text.c_str();
}

// C:\ZEB.ENV as envset reads it, on a machine booted for that alone: the system
// and display codes ('0' '0' without the file), each as two hex digits (a file may
// hold any byte), then "E" or "V" for the display they make envset use, then "F"
// when the file is there, else "-".
EMSCRIPTEN_KEEPALIVE const char* zeb_env_codes() {
    static std::string codes;
    host::Profile profile;
    profile.drives['C'] = "/c";
    // Only reads, called outside a run: the folder holds what the store has, and
    // the store's wait is for runs alone.
    pc::dos_set_mirror(nullptr);
    if (!host::boot_machine(profile).empty()) return "";
    char c[2];
    read_display_codes(c[ZEB_ENV_SYSTEM], c[ZEB_ENV_DISPLAY]);
    codes.clear();
    for (char code : c) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(code));
        codes += hex;
    }
    codes += display_is_ega(c[ZEB_ENV_DISPLAY]) ? "E" : "V";
    pc::DosFile* f = pc::dos_fopen("C:\\ZEB.ENV", "r");
    codes += f ? "F" : "-";
    if (f) pc::dos_fclose(f);
    return codes.c_str();
}

// The name of the Chinese system a ZEB.ENV code names, in UTF-8; "" for none.
EMSCRIPTEN_KEEPALIVE const char* zeb_system_name(int code) {
    static std::string name;
    const char* n = pc::chinese_system_name(char(code));
    name = n ? host::gb2312_to_utf8(n) : "";
    return name.c_str();
}

}  // extern "C"
