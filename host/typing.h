// Printable characters typed on the emulated keyboard. The BIOS translates with
// US tables, so a character the host's own layout produced is typed with the US
// key and the Shift state that make that character there, whatever key the user
// pressed for it. Shared by every host that reads characters from its keyboard.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/keyscript.h"

namespace host {

// The US key of a printable ASCII character and whether Shift is needed for it.
struct CharKey {
    pc::Key key;
    bool shift;
};
bool ascii_key(char c, CharKey& k);

// The presses that type c on a keyboard whose BIOS shift flags (0040:0017) are
// `shift_flags`: the key tapped, with Shift pressed around it when the character
// needs Shift and none is held, or the held Shift keys let go around it when it
// must not be shifted. Caps Lock counts for letters, as the BIOS counts it.
// false when c is no printable ASCII character.
bool char_presses(char32_t c, uint8_t shift_flags, std::vector<KeyEvent::Press>& out);

// Text for the program, committed by the input method or pasted: GB2312 keystrokes
// through the keyboard's input-method queue as one commit, so that the flush rules
// take or keep it whole. Characters GB2312 lacks (and control characters) are left
// out with one `beep` for the text; the rest arrives. True when something did.
bool type_text(const std::string& utf8, void (*beep)());
// The host's clipboard, typed as type_text does. A line copied whole ends in a line
// break, which is not part of it.
bool type_pasted(std::string text, void (*beep)());
// The text one key made on the host's layout (a character of the layout, AltGr's
// or the keypad's under Num Lock): one ASCII character is that key's keystroke,
// with the key's scan code, as a layout driver of DOS would store it; anything
// else (a letter with an accent) goes the input method's way.
bool type_key_text(pc::Key k, const std::string& text, void (*beep)());

}  // namespace host
