// The browser's key events on the emulated keyboard. Keys that type a printable
// character are typed by the character the page's layout gave (the `key` of the
// event), as the US key that makes it; with AltGr, and on the keypad under Num
// Lock, the character itself is stored, as the window does. The other keys (Enter,
// arrows, Shift, the keypad without Num Lock, ...) go by their place on the
// keyboard (the event's `code`), and so do Ctrl and Alt combinations whose key
// shows no Latin character (a Russian layout's Ctrl+F).
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/keyscript.h"
#include "pc/keyboard.h"

namespace host::web {

// The key at a DOM `code` ("KeyA", "Digit1", "ArrowUp", "NumpadEnter", ...).
bool key_of_dom_code(std::string_view code, pc::Key& out);

// The modifiers the browser says are held at an event (getModifierState). The
// host's Num Lock needs no bit: the keypad's `key` is already what it makes.
namespace held {
constexpr uint8_t SHIFT = 1, CTRL = 2, ALT = 4, ALTGR = 8;
}

// What one browser key event does on the emulated keyboard.
struct DomAction {
    std::vector<KeyEvent::Press> presses;  // through the controller, first
    std::string text;                      // then typed as the key's text (type_key_text)
    pc::Key text_key = pc::Key::Count;     // the key whose scan code the text carries
};

// One browser keyboard, with what it sent for each key still held.
class DomKeyboard {
public:
    // A keydown or keyup. `mods`: the held:: bits at the event; shift_flags: the
    // BIOS shift flags at 0040:0017 now. A modifier sent down that the browser no
    // longer holds is let go first (an input method may swallow its release).
    // Nothing for dead keys, input-method keys and characters outside ASCII
    // (those arrive as text).
    DomAction event(std::string_view code, std::string_view key, bool down, uint8_t mods, uint8_t shift_flags);

private:
    std::set<std::string, std::less<>> by_code_;  // codes whose key went down through the controller
};

}  // namespace host::web
