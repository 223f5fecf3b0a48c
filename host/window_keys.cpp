// The window's keyboard: host keys as the PC's keys, the characters of the user's
// layout and the input method's text as keystrokes, and the modifiers as the host
// holds them.
#include <optional>
#include <string>

#include "host/selection.h"
#include "host/window_module.h"
#include "host/window_parts.h"
#include "pc/keyboard.h"

// Last: the X headers' names would shadow ours.
#include <X11/Xlib.h>

namespace host {

namespace {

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
    return guarded::type_pasted(text, beep);
}

// Ctrl+V, by the letter on the key: no program of the system uses it (the editor's
// own paste is Ctrl+J), so it is the window's.
bool paste_key(const SDL_Keysym& ks) {
    return ks.sym == SDLK_v && (ks.mod & KMOD_CTRL) && !(ks.mod & KMOD_ALT);
}

}  // namespace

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

bool key_down(const SDL_Keysym& ks, const char* text) {
    std::optional<pc::Key> k = key_of(ks.scancode);
    if (!k) return false;
    if (paste_key(ks)) return paste();
    if (selection_copy_key(ks)) return false;
    const bool combination = ks.mod & (KMOD_CTRL | KMOD_LALT);
    if ((layout_key(ks.scancode) || keypad_key(ks.scancode)) && !combination && text)
        return guarded::type_key_text(*k, text, beep);
    // A layout key with no text and no AltGr is a dead key: its character comes
    // with the next key.
    if (layout_key(ks.scancode) && !combination && !(ks.mod & KMOD_RALT)) return false;
    // Ctrl and Alt combinations go by the letter on the key, where it is one.
    if (combination && ks.sym >= SDLK_a && ks.sym <= SDLK_z)
        k = key_of(SDL_Scancode(SDL_SCANCODE_A + (ks.sym - SDLK_a)));
    s_down[ks.scancode] = k;
    guarded::key_event(*k, true);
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
        // Only what the PC held: X gives a modifier's own press the state before
        // it, which SDL, having seen the press, must keep.
        if ((held & m.mask) || !s_down[m.sc]) continue;
        gone |= m.mask;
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
    guarded::key_event(up, false);
    return true;
}

void forget_keys_down() {
    for (std::optional<pc::Key>& k : s_down) k.reset();
}

}  // namespace host
