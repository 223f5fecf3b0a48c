// Printable characters typed on the emulated keyboard. The BIOS translates with
// US tables, so a character the host's own layout produced is typed with the US
// key and the Shift state that make that character there, whatever key the user
// pressed for it. Shared by every host that reads characters from its keyboard.
#pragma once
#include <cstdint>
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

}  // namespace host
