// The window: the emulated screen scaled to 4:3 (by a whole factor where the window
// is large enough), keys that make no character as scan codes, the characters of the
// user's layout and the input method's text as keystrokes.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/encoding.h"
#include "host/frame.h"
#include "host/selection.h"
#include "host/session.h"
#include "host/window.h"
#include "pc/caret.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"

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

void beep() {
    ++s_beeps;
    if (!s_audio) {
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

// Text for the program, committed by the input method or pasted: GB2312 keystrokes
// through INT 16h 05h. A character GB2312 lacks is left out with one beep; the rest arrives.
bool type_text(const std::string& utf8) {
    size_t refused = 0;
    std::string gb = utf8_to_gb2312_each(utf8, refused);
    if (refused) beep();
    if (gb.empty()) return false;
    pc::type_gb2312(gb);
    return true;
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

// The text a key made: one ASCII character is that key's keystroke; anything else
// (a letter with an accent) goes the input method's way.
bool type_key_text(pc::Key k, const std::string& text) {
    if (text.size() == 1 && text[0] >= 0x20 && text[0] < 0x7F) {
        const uint8_t scan = pc::key_scancodes(k, true).back();
        return pc::store_keystroke(uint16_t(scan << 8 | uint8_t(text[0])));
    }
    return type_text(text);
}

// The key that went down through the controller for each host key, so that its
// release matches it; empty for keys that typed text.
std::optional<pc::Key> s_down[SDL_NUM_SCANCODES];

// The host's clipboard, typed as the input method's text is. A line copied whole
// ends in a line break, which is not part of it.
bool paste() {
    char* clip = SDL_GetClipboardText();
    std::string text = clip ? clip : "";
    SDL_free(clip);
    if (text.size() >= 1 && text.back() == '\n') text.pop_back();
    if (text.size() >= 1 && text.back() == '\r') text.pop_back();
    return type_text(text);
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
    if ((layout_key(ks.scancode) || keypad_key(ks.scancode)) && !combination && text) return type_key_text(*k, text);
    // A layout key with no text and no AltGr is a dead key: its character comes
    // with the next key.
    if (layout_key(ks.scancode) && !combination && !(ks.mod & KMOD_RALT)) return false;
    // Ctrl and Alt combinations go by the letter on the key, where it is one.
    if (combination && ks.sym >= SDLK_a && ks.sym <= SDLK_z)
        k = key_of(SDL_Scancode(SDL_SCANCODE_A + (ks.sym - SDLK_a)));
    pc::key_event(*k, true);
    s_down[ks.scancode] = k;
    return true;
}

bool key_up(const SDL_Keysym& ks) {
    std::optional<pc::Key>& k = s_down[ks.scancode];
    if (!k) return false;
    pc::key_event(*k, false);
    k.reset();
    return true;
}

// Waits for the host's events and takes all that came; true when something reached
// the keyboard.
bool pump() {
    std::vector<SDL_Event> events(1);
    // While a beep plays the wait ends now and then to close the audio after it.
    while (beep_playing() ? !SDL_WaitEventTimeout(&events[0], 150) : !SDL_WaitEvent(&events[0])) {
        if (!beep_playing()) return false;
    }
    for (SDL_Event ev; SDL_PollEvent(&ev);) events.push_back(ev);
    bool delivered = false;
    for (size_t i = 0; i < events.size(); ++i) {
        const SDL_Event& ev = events[i];
        switch (ev.type) {
            case SDL_QUIT: throw pc::PowerOff{};
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    upload();
                    place_candidate_box();
                }
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    present();
                break;
            case SDL_KEYDOWN: {
                // SDL sends the text a key makes right behind the key's press. Text
                // that follows no key press is the input method's: Chinese, but also
                // Latin (pinyin committed as typed), which no key press delivered.
                const char* text = nullptr;
                if (key_of(ev.key.keysym.scancode) && i + 1 < events.size() && events[i + 1].type == SDL_TEXTINPUT)
                    text = events[++i].text.text;
                // The host's Num Lock decides what the keypad types; the BIOS's stays off.
                if (ev.key.keysym.scancode == SDL_SCANCODE_NUMLOCKCLEAR) break;
                delivered = key_down(ev.key.keysym, text) || delivered;
                break;
            }
            case SDL_KEYUP: delivered = key_up(ev.key.keysym) || delivered; break;
            case SDL_TEXTINPUT: delivered = type_text(ev.text.text) || delivered; break;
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
    return delivered;
}

}  // namespace

std::string start_window(const std::string& title) {
    // Only the window systems the environment names: left to itself, SDL tries them
    // all (the Wayland library prints its own complaint) and ends on a driver that
    // draws into memory, a window nobody sees that waits for keys for ever.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string where;
    if (x11 && *x11) where = std::string("DISPLAY=") + x11;
    if (wayland && *wayland) where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    if (!std::getenv("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (x11 && *x11) drivers = "x11";
        if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
        // Without either, only the console's own display can show one.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "kmsdrm" : drivers.c_str());
    }
    auto no_window = [&](const std::string& why) {
        return "no window can be opened (" + (where.empty() ? std::string("no display is set") : where) + "): " + why;
    };
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return no_window(SDL_GetError());
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const char* hidden : {"offscreen", "dummy", "evdev"}) {
        if (driver && std::strcmp(driver, hidden) == 0) {
            SDL_Quit();
            return no_window(std::string("SDL's \"") + hidden + "\" video driver shows nothing");
        }
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    s_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s_window) return no_window(SDL_GetError());
    s_renderer = SDL_CreateRenderer(s_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!s_renderer) s_renderer = SDL_CreateRenderer(s_window, -1, SDL_RENDERER_SOFTWARE);
    if (!s_renderer) return no_window(std::string("cannot draw in it: ") + SDL_GetError());
    SDL_StartTextInput();
    pc::set_idle_hook([] {
        show_screen();
        while (!pump()) {
        }
    });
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
