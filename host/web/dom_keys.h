// The browser's key events on the emulated keyboard. Keys that type a printable
// character are typed by the character the page's layout gave (the `key` of the
// event), as the US key that makes it; the other keys (Enter, arrows, Shift, the
// keypad, ...) go by their place on the keyboard (the event's `code`).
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

// One browser keyboard, with what it sent for each key still held.
class DomKeyboard {
public:
    // The presses for a keydown or keyup. ctrl_or_alt: Ctrl or Alt is held (not
    // AltGraph); shift_flags: the BIOS shift flags at 0040:0017 now. Nothing for
    // dead keys, input-method keys and characters outside ASCII (those arrive as text).
    std::vector<KeyEvent::Press> presses(std::string_view code, std::string_view key, bool down, bool ctrl_or_alt,
                                         uint8_t shift_flags);

private:
    std::set<std::string, std::less<>> by_code_;  // codes whose key went down through the controller
};

}  // namespace host::web
