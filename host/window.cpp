// The window: the emulated screen scaled to 4:3 (by a whole factor where the window
// is large enough), keys that make no character as scan codes, the characters of the
// user's layout and the input method's text as keystrokes.
#include <SDL.h>
#include <dlfcn.h>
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
#include "host/typing.h"
#include "host/window.h"
#include "host/window_module.h"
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

std::optional<pc::Key> key_of(SDL_Scancode sc) {
    using K = pc::Key;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        static const K letters[] = {K::A, K::B, K::C, K::D, K::E, K::F, K::G, K::H, K::I, K::J, K::K, K::L, K::M,
                                    K::N, K::O, K::P, K::Q, K::R, K::S, K::T, K::U, K::V, K::W, K::X, K::Y, K::Z};
        return letters[sc - SDL_SCANCODE_A];
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
        static const K digits[] = {K::Digit1, K::Digit2, K::Digit3, K::Digit4, K::Digit5,
                                   K::Digit6, K::Digit7, K::Digit8, K::Digit9, K::Digit0};
        return digits[sc - SDL_SCANCODE_1];
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        static const K fkeys[] = {K::F1, K::F2, K::F3, K::F4, K::F5, K::F6, K::F7, K::F8, K::F9, K::F10, K::F11, K::F12};
        return fkeys[sc - SDL_SCANCODE_F1];
    }
    static const struct {
        SDL_Scancode sc;
        K key;
    } others[] = {
        {SDL_SCANCODE_RETURN, K::Enter},        {SDL_SCANCODE_ESCAPE, K::Esc},
        {SDL_SCANCODE_BACKSPACE, K::Backspace}, {SDL_SCANCODE_TAB, K::Tab},
        {SDL_SCANCODE_SPACE, K::Space},         {SDL_SCANCODE_MINUS, K::Minus},
        {SDL_SCANCODE_EQUALS, K::Equals},       {SDL_SCANCODE_LEFTBRACKET, K::LeftBracket},
        {SDL_SCANCODE_RIGHTBRACKET, K::RightBracket}, {SDL_SCANCODE_BACKSLASH, K::Backslash},
        {SDL_SCANCODE_SEMICOLON, K::Semicolon}, {SDL_SCANCODE_APOSTROPHE, K::Quote},
        {SDL_SCANCODE_GRAVE, K::Backquote},     {SDL_SCANCODE_COMMA, K::Comma},
        {SDL_SCANCODE_PERIOD, K::Period},       {SDL_SCANCODE_SLASH, K::Slash},
        {SDL_SCANCODE_CAPSLOCK, K::CapsLock},   {SDL_SCANCODE_NONUSBACKSLASH, K::IntlBackslash},
        {SDL_SCANCODE_PRINTSCREEN, K::PrintScreen}, {SDL_SCANCODE_SCROLLLOCK, K::ScrollLock},
        {SDL_SCANCODE_PAUSE, K::Pause},         {SDL_SCANCODE_INSERT, K::Insert},
        {SDL_SCANCODE_HOME, K::Home},           {SDL_SCANCODE_PAGEUP, K::PageUp},
        {SDL_SCANCODE_DELETE, K::Delete},       {SDL_SCANCODE_END, K::End},
        {SDL_SCANCODE_PAGEDOWN, K::PageDown},   {SDL_SCANCODE_RIGHT, K::Right},
        {SDL_SCANCODE_LEFT, K::Left},           {SDL_SCANCODE_DOWN, K::Down},
        {SDL_SCANCODE_UP, K::Up},               {SDL_SCANCODE_NUMLOCKCLEAR, K::NumLock},
        {SDL_SCANCODE_KP_DIVIDE, K::KpDivide},  {SDL_SCANCODE_KP_MULTIPLY, K::KpMultiply},
        {SDL_SCANCODE_KP_MINUS, K::KpMinus},    {SDL_SCANCODE_KP_PLUS, K::KpPlus},
        {SDL_SCANCODE_KP_ENTER, K::KpEnter},    {SDL_SCANCODE_KP_1, K::Kp1},
        {SDL_SCANCODE_KP_2, K::Kp2},            {SDL_SCANCODE_KP_3, K::Kp3},
        {SDL_SCANCODE_KP_4, K::Kp4},            {SDL_SCANCODE_KP_5, K::Kp5},
        {SDL_SCANCODE_KP_6, K::Kp6},            {SDL_SCANCODE_KP_7, K::Kp7},
        {SDL_SCANCODE_KP_8, K::Kp8},            {SDL_SCANCODE_KP_9, K::Kp9},
        {SDL_SCANCODE_KP_0, K::Kp0},            {SDL_SCANCODE_KP_PERIOD, K::KpDecimal},
        {SDL_SCANCODE_LCTRL, K::LeftCtrl},      {SDL_SCANCODE_LSHIFT, K::LeftShift},
        {SDL_SCANCODE_LALT, K::LeftAlt},        {SDL_SCANCODE_RCTRL, K::RightCtrl},
        {SDL_SCANCODE_RSHIFT, K::RightShift},   {SDL_SCANCODE_RALT, K::RightAlt},
    };
    for (const auto& o : others)
        if (o.sc == sc) return o.key;
    return std::nullopt;
}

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

// A PC speaker's beep: a square wave of about 900 Hz for a tenth of a second. The
// audio device is opened for it and closed once it has played, so that an idle
// window keeps no audio thread busy.
SDL_AudioDeviceID s_audio = 0;
int s_beeps = 0;

// The sound library prints its own complaints (eight lines at the first beep where
// there is no sound card). A beep that cannot sound is silent and says nothing: its
// error handler is quietened before SDL loads it, the same library loaded once.
void say_nothing(const char*, int, const char*, int, const char*, ...) {}
void quieten_alsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept, so the handler stays
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(say_nothing);
}

void beep() {
    ++s_beeps;
    if (!s_audio) {
        quieten_alsa();
        if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        s_audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (!s_audio) return;
    }
    std::vector<int16_t> wave(2205);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = (i * 2 * 900 / 22050) % 2 ? 4000 : -4000;
    SDL_QueueAudio(s_audio, wave.data(), Uint32(wave.size() * sizeof wave[0]));
    SDL_PauseAudioDevice(s_audio, 0);
}

// True while a beep still plays; the device is closed once it has.
bool beep_playing() {
    if (!s_audio) return false;
    if (SDL_GetQueuedAudioSize(s_audio) > 0) return true;
    SDL_CloseAudioDevice(s_audio);
    s_audio = 0;
    return false;
}

// A guarded call into the machine ended the run: the wait ends at once.
bool s_run_ended = false;
void run_goes_on(bool goes_on) {
    if (!goes_on) s_run_ended = true;
}
void press(pc::Key k, bool down) { run_goes_on(guarded::key_event(k, down)); }

// The shared typing calls, through their guards: what the machine throws stays in
// the program's code. Each says whether something was typed.
bool typed_text(const std::string& utf8) {
    bool typed = false;
    run_goes_on(guarded::type_text(utf8, beep, typed));
    return typed;
}
bool typed_paste(const std::string& text) {
    bool typed = false;
    run_goes_on(guarded::type_pasted(text, beep, typed));
    return typed;
}
bool typed_key_text(pc::Key k, const std::string& text) {
    bool typed = false;
    run_goes_on(guarded::type_key_text(k, text, beep, typed));
    return typed;
}

// Keys whose character the layout decides: they type the text the host makes of
// them, with the scan code of the key pressed, as a layout driver of DOS would.
bool layout_key(SDL_Scancode sc) {
    return (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_0) || (sc >= SDL_SCANCODE_SPACE && sc <= SDL_SCANCODE_SLASH) ||
           sc == SDL_SCANCODE_NONUSBACKSLASH;
}
// The keypad types digits and signs as the host's Num Lock makes them, and is the
// cursor block otherwise.
bool keypad_key(SDL_Scancode sc) {
    return sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD && sc != SDL_SCANCODE_KP_ENTER;
}

// The key that went down through the controller for each host key, so that its
// release matches it; empty for keys that typed text.
std::optional<pc::Key> s_down[SDL_NUM_SCANCODES];

// The host's clipboard, typed as the input method's text is.
bool paste() {
    char* clip = SDL_GetClipboardText();
    std::string text = clip ? clip : "";
    SDL_free(clip);
    return typed_paste(text);
}

// Ctrl+V, by the letter on the key: no program of the system uses it (the editor's
// own paste is Ctrl+J), so it is the window's.
bool paste_key(const SDL_Keysym& ks) {
    return ks.sym == SDLK_v && (ks.mod & KMOD_CTRL) && !(ks.mod & KMOD_ALT);
}

bool key_down(const SDL_Keysym& ks, const char* text) {
    std::optional<pc::Key> k = key_of(ks.scancode);
    if (!k) return false;
    if (paste_key(ks)) return paste();
    if (selection_copy_key(ks)) return false;
    const bool combination = ks.mod & (KMOD_CTRL | KMOD_LALT);
    if ((layout_key(ks.scancode) || keypad_key(ks.scancode)) && !combination && text) return typed_key_text(*k, text);
    // A layout key with no text and no AltGr is a dead key: its character comes
    // with the next key.
    if (layout_key(ks.scancode) && !combination && !(ks.mod & KMOD_RALT)) return false;
    // Ctrl and Alt combinations go by the letter on the key, where it is one.
    if (combination && ks.sym >= SDLK_a && ks.sym <= SDLK_z)
        k = key_of(SDL_Scancode(SDL_SCANCODE_A + (ks.sym - SDLK_a)));
    s_down[ks.scancode] = k;
    press(*k, true);
    return true;
}

// The modifiers the host holds, as SDL_Keymod bits, by the window system's word
// where it gives one: an input method may swallow a modifier's release, which SDL
// then never hears, while the X server's state at the next key press has it right.
// The X state tells neither side apart; AltGr is Mod5 (or Mod1 where Alt_R is Alt).
Uint16 mods_of_x_state(unsigned state) {
    Uint16 m = 0;
    if (state & ShiftMask) m |= KMOD_SHIFT;
    if (state & ControlMask) m |= KMOD_CTRL;
    if (state & Mod1Mask) m |= KMOD_ALT;
    if (state & Mod5Mask) m |= KMOD_RALT | KMOD_MODE;
    return m;
}

bool key_up(const SDL_Keysym& ks);

// Modifiers the PC holds that the host no longer does go up in the PC, and SDL is
// told, so that the keys after them carry the host's state.
void let_go_of_modifiers(Uint16 held) {
    static const struct {
        SDL_Scancode sc;
        Uint16 mask;
    } modifiers[] = {
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT},
        {SDL_SCANCODE_LCTRL, KMOD_LCTRL},   {SDL_SCANCODE_RCTRL, KMOD_RCTRL},
        {SDL_SCANCODE_LALT, KMOD_LALT},     {SDL_SCANCODE_RALT, KMOD_RALT | KMOD_MODE},
    };
    const Uint16 sdl = Uint16(SDL_GetModState());
    Uint16 gone = 0;
    for (const auto& m : modifiers) {
        if (held & m.mask) continue;
        gone |= m.mask;
        if (!s_down[m.sc]) continue;
        SDL_Keysym ks{};
        ks.scancode = m.sc;
        key_up(ks);
    }
    if (sdl & gone) SDL_SetModState(SDL_Keymod(sdl & ~gone));
}

bool key_up(const SDL_Keysym& ks) {
    std::optional<pc::Key>& k = s_down[ks.scancode];
    if (!k) return false;
    const pc::Key up = *k;
    k.reset();
    press(up, false);
    return true;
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
    for (size_t i = 0; i < events.size() && !s_run_ended; ++i) {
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
                delivered = typed_text(ev.text.text) || delivered;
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
    if (s_run_ended) return WindowWait::Stopped;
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
    s_run_ended = false;
    return "";
}

void close_window() {
    if (s_audio) SDL_CloseAudioDevice(s_audio);
    s_audio = 0;
    if (s_texture) SDL_DestroyTexture(s_texture);
    if (s_renderer) SDL_DestroyRenderer(s_renderer);
    if (s_window) SDL_DestroyWindow(s_window);
    s_texture = nullptr;
    s_texture_w = s_texture_h = 0;
    s_shown.clear();
    s_shown_height = 0;
    s_text_rect = {};
    clear_selection();
    for (std::optional<pc::Key>& k : s_down) k.reset();
    s_renderer = nullptr;
    s_window = nullptr;
    SDL_Quit();
}

namespace window_probe {
int frames_uploaded() { return s_frames_uploaded; }

int beeps() { return s_beeps; }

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
