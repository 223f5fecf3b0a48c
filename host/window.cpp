// The window: the emulated screen scaled to 4:3 (by a whole factor where the window
// is large enough), and the wait for the host's events, which go to the window's
// keyboard (window_keys.cpp) and its mouse selection.
#include <SDL.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/frame.h"
#include "host/selection.h"
#include "host/session.h"
#include "host/window.h"
#include "host/window_module.h"
#include "host/window_parts.h"
#include "pc/caret.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"

// Last: the X headers' names would shadow ours.
#include <SDL_syswm.h>
#include <X11/Xproto.h>

namespace host {

namespace {

SDL_Window* s_window = nullptr;
SDL_Renderer* s_renderer = nullptr;
SDL_Texture* s_texture = nullptr;
int s_texture_w = 0, s_texture_h = 0;
int s_frames_uploaded = 0;
std::vector<uint8_t> s_shown;  // the emulated screen the texture holds, 640 wide
int s_shown_height = 0;
SDL_Rect s_text_rect{};  // last given to SDL for the candidate box

// The frame into the window's back buffer.
void draw() {
    int ww, wh;
    SDL_GetRendererOutputSize(s_renderer, &ww, &wh);
    FrameRect f = frame_rect(ww, wh);
    SDL_SetRenderDrawColor(s_renderer, 0, 0, 0, 255);
    SDL_RenderClear(s_renderer);
    SDL_Rect dst{f.x, f.y, f.w, f.h};
    if (s_texture && f.w == s_texture_w && f.h == s_texture_h) SDL_RenderCopy(s_renderer, s_texture, nullptr, &dst);
}

// The window again from the texture: after an exposure, or a new frame.
void present() {
    draw();
    SDL_RenderPresent(s_renderer);
}

// The screen last shown, scaled on the host to the frame's size in the window and
// copied pixel for pixel, so that every emulated row keeps one height.
void upload() {
    int ww, wh;
    SDL_GetRendererOutputSize(s_renderer, &ww, &wh);
    FrameRect f = frame_rect(ww, wh);
    if (f.w <= 0 || f.h <= 0 || s_shown.empty()) return;
    if (!s_texture || s_texture_w != f.w || s_texture_h != f.h) {
        if (s_texture) SDL_DestroyTexture(s_texture);
        s_texture = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, f.w, f.h);
        s_texture_w = f.w;
        s_texture_h = f.h;
    }
    std::vector<uint8_t> scaled =
        scale_rgb(with_selection(s_shown, s_shown_height), pc::SCREEN_WIDTH, s_shown_height, f.w, f.h);
    SDL_UpdateTexture(s_texture, nullptr, scaled.data(), f.w * 3);
    ++s_frames_uploaded;
}

// The input method's candidate box at the program's text cursor: the caret's pixels
// through the frame's scaling, in window coordinates (which a high-density display
// counts in points, not pixels).
void place_candidate_box() {
    const pc::Caret c = pc::caret();
    if (!c.shown || s_shown_height <= 0) return;
    int ow, oh, ww, wh;
    SDL_GetRendererOutputSize(s_renderer, &ow, &oh);
    SDL_GetWindowSize(s_window, &ww, &wh);
    if (ow <= 0 || oh <= 0) return;
    const FrameRect f = frame_rect(ow, oh);
    auto x = [&](int px) { return int((long(f.x) + long(px) * f.w / pc::SCREEN_WIDTH) * ww / ow); };
    auto y = [&](int py) { return int((long(f.y) + long(py) * f.h / s_shown_height) * wh / oh); };
    SDL_Rect r{x(c.x0), y(c.y0), x(c.x1 + 1) - x(c.x0), y(c.y1 + 1) - y(c.y0)};
    if (r.x == s_text_rect.x && r.y == s_text_rect.y && r.w == s_text_rect.w && r.h == s_text_rect.h) return;
    SDL_SetTextInputRect(&r);
    s_text_rect = r;
}

// The program waits for a key: the screen is uploaded when it changed since it was
// last shown. Nothing in the machine runs while it waits, so that is the only time
// it can have changed.
void show_screen() {
    int h = pc::visible_height();
    if (h <= 0) return;
    std::vector<uint8_t> rgb = pc::render_rgb();
    if (!s_texture || h != s_shown_height || rgb != s_shown) {
        s_shown = std::move(rgb);
        s_shown_height = h;
        upload();
        present();
    }
    place_candidate_box();
}

// The event wake() pushes.
Uint32 s_wake_event = 0;

// Waits for the host's events and takes all that came; what ended the wait, or
// nothing when nothing reached the keyboard.
std::optional<WindowWait> pump() {
    std::vector<SDL_Event> events(1);
    // While a beep plays the wait ends now and then to close the audio after it.
    while (beep_playing() ? !SDL_WaitEventTimeout(&events[0], 150) : !SDL_WaitEvent(&events[0])) {
        if (!beep_playing()) return std::nullopt;
    }
    // The X server's modifiers at each key press, read as each event is taken: SDL
    // reuses the place of a window-system message at the next poll.
    std::vector<std::optional<Uint16>> x_mods;
    auto read_x_mods = [&x_mods](const SDL_Event& ev) {
        const SDL_SysWMmsg* m = ev.type == SDL_SYSWMEVENT ? ev.syswm.msg : nullptr;
        x_mods.push_back(m && m->subsystem == SDL_SYSWM_X11 && m->msg.x11.event.type == KeyPress
                             ? std::optional<Uint16>(mods_of_x_state(m->msg.x11.event.xkey.state))
                             : std::nullopt);
    };
    read_x_mods(events[0]);
    for (SDL_Event ev; SDL_PollEvent(&ev);) {
        events.push_back(ev);
        read_x_mods(ev);
    }
    // The X server's word at the last key press of this wait, for text the input
    // method commits (the key that committed it is the input method's).
    std::optional<Uint16> last_x_mods;
    bool delivered = false;
    for (size_t i = 0; i < events.size() && !guarded::held(); ++i) {
        const SDL_Event& ev = events[i];
        if (ev.type == s_wake_event) return WindowWait::Woken;
        switch (ev.type) {
            case SDL_QUIT: return WindowWait::Closed;
            case SDL_SYSWMEVENT:
                if (x_mods[i]) last_x_mods = x_mods[i];
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    upload();
                    place_candidate_box();
                }
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    present();
                break;
            case SDL_KEYDOWN: {
                // The modifiers as the X server had them at this press, when it
                // sent one right before, else as SDL has them.
                SDL_Keysym ks = ev.key.keysym;
                const Uint16 sides = KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_MODE;
                if (i > 0 && x_mods[i - 1]) ks.mod = Uint16((ks.mod & ~sides) | *x_mods[i - 1]);
                let_go_of_modifiers(ks.mod);
                // SDL sends the text a key makes right behind the key's press. Text
                // that follows no key press is the input method's: Chinese, but also
                // Latin (pinyin committed as typed), which no key press delivered.
                const char* text = nullptr;
                if (key_of(ev.key.keysym.scancode) && i + 1 < events.size() && events[i + 1].type == SDL_TEXTINPUT)
                    text = events[++i].text.text;
                // The host's Num Lock decides what the keypad types; the BIOS's stays off.
                if (ev.key.keysym.scancode == SDL_SCANCODE_NUMLOCKCLEAR) break;
                delivered = key_down(ks, text) || delivered;
                break;
            }
            case SDL_KEYUP: delivered = key_up(ev.key.keysym) || delivered; break;
            case SDL_TEXTINPUT:
                let_go_of_modifiers(last_x_mods ? *last_x_mods : Uint16(SDL_GetModState()));
                delivered = guarded::type_text(ev.text.text, beep) || delivered;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION:
                if (selection_mouse(ev, s_window, s_shown_height)) {
                    upload();
                    present();
                }
                break;
            default: break;
        }
    }
    if (guarded::held()) return WindowWait::Stopped;
    if (delivered) return WindowWait::Input;
    return std::nullopt;
}

}  // namespace

WindowWait wait_window() {
    try {
        show_screen();
        for (;;)
            if (std::optional<WindowWait> w = pump()) return *w;
    } catch (...) {
        return WindowWait::Failed;
    }
}

void wake_window() {
    SDL_Event ev{};
    ev.type = s_wake_event;
    SDL_PushEvent(&ev);
}

namespace {

// Where the Wayland compositor WAYLAND_DISPLAY names listens, and whether it answers
// there; asked first, since the Wayland library prints its own complaint otherwise.
bool wayland_answers(const std::string& name, std::string& why) {
    std::string path = name;
    if (path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) {
            why = "XDG_RUNTIME_DIR, where its socket would be, is not set";
            return false;
        }
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        why = path + ": name too long";
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!answers) why = "no Wayland compositor answers at " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return answers;
}

}  // namespace

// SDL wakes its own wait with a message to the window on a second connection to the X
// server; the window can be gone when that one arrives (the window closed as the
// message was sent), and Xlib's handler would end the program over it. Set before
// SDL starts, so that SDL keeps it beneath its own and puts it back when it quits.
XErrorHandler s_x_errors = nullptr;
int on_x_error(Display* d, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return s_x_errors ? s_x_errors(d, e) : 0;
}

std::string start_window(const std::string& title) {
    // Only the window systems the environment names: left to itself, SDL tries them
    // all and ends on a driver that draws into memory, a window nobody sees that waits
    // for keys for ever.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool have_x11 = x11 && *x11;
    std::string where, wayland_dead;
    bool have_wayland = wayland && *wayland;
    if (have_x11) where = std::string("DISPLAY=") + x11;
    if (have_wayland) where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    auto no_window = [&](const std::string& why) {
        return "no window can be opened" + (where.empty() ? std::string() : " (" + where + ")") + ": " + why +
               "; to run without one, give a key script: ZEBPC_DISPLAY=headless ZEBPC_KEYS=\"Space Tab\"";
    };
    if (!std::getenv("SDL_VIDEODRIVER")) {
        if (have_wayland && !wayland_answers(wayland, wayland_dead)) have_wayland = false;
        if (!have_x11 && !wayland_dead.empty()) return no_window(wayland_dead);
        std::string drivers;
        if (have_x11) drivers = "x11";
        if (have_wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
        // Without either, only the console's own display can show one.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "kmsdrm" : drivers.c_str());
    }
    if (have_x11 && !s_x_errors) s_x_errors = XSetErrorHandler(on_x_error);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (where.empty())
            return no_window(std::string("no display was found (DISPLAY and WAYLAND_DISPLAY are empty), nor can the "
                                         "console's own be used (") +
                             SDL_GetError() + ")");
        return no_window(SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const char* hidden : {"offscreen", "dummy", "evdev"}) {
        if (driver && std::strcmp(driver, hidden) == 0) {
            SDL_Quit();
            return no_window(std::string("SDL's \"") + hidden + "\" video driver shows nothing");
        }
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The frame is a picture scaled here already: SDL's own drawing in memory copies
    // it to the window, where its GL renderer (or a GL texture under the window's
    // surface) would map a GL driver: with a software one, a hundred megabytes and a
    // thread a core. SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION still choose.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // As large as the display's usable area shows the picture whole, inside it.
    SDL_Rect usable{0, 0, 1280, 960};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const FrameRect at = opening_window(usable.w, usable.h);
    s_window = SDL_CreateWindow(title.c_str(), usable.x + at.x, usable.y + at.y, at.w, at.h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s_window) return no_window(SDL_GetError());
    s_renderer = SDL_CreateRenderer(s_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!s_renderer) s_renderer = SDL_CreateRenderer(s_window, -1, SDL_RENDERER_SOFTWARE);
    if (!s_renderer) return no_window(std::string("cannot draw in it: ") + SDL_GetError());
    SDL_StartTextInput();
    // The window system's own key events, for the modifiers it says are held.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    s_wake_event = SDL_RegisterEvents(1);
    return "";
}

void close_window() {
    close_beep();
    if (s_texture) SDL_DestroyTexture(s_texture);
    if (s_renderer) SDL_DestroyRenderer(s_renderer);
    if (s_window) SDL_DestroyWindow(s_window);
    s_texture = nullptr;
    s_texture_w = s_texture_h = 0;
    s_shown.clear();
    s_shown_height = 0;
    s_text_rect = {};
    clear_selection();
    forget_keys_down();
    s_renderer = nullptr;
    s_window = nullptr;
    SDL_Quit();
}

namespace window_probe {
int frames_uploaded() { return s_frames_uploaded; }

int beeps() { return beeps_given(); }

SDL_Window* window() { return s_window; }

SDL_Rect text_input_rect() { return s_text_rect; }

std::vector<uint8_t> read_window(int& width, int& height) {
    SDL_GetRendererOutputSize(s_renderer, &width, &height);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    draw();
    SDL_RenderReadPixels(s_renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3);
    SDL_RenderPresent(s_renderer);
    return rgb;
}
}  // namespace window_probe

}  // namespace host
