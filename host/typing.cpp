/*
 * Turns characters into input for the emulated keyboard in two ways. char_presses finds the US key
 * with ascii_key and only appends presses to the caller's list, while type_text and type_key_text
 * hand their text straight to the keyboard. type_pasted, and type_key_text for anything but one
 * printable ASCII character, end in type_text.
 */
#include "host/typing.h"

#include <cstring>

#include "host/encoding.h"

namespace host {

namespace {

// BIOS shift flags at 0040:0017.
constexpr uint8_t RIGHT_SHIFT = 0x01, LEFT_SHIFT = 0x02, CAPS_LOCK = 0x40;

}  // namespace

// The three tables run in parallel: '%' is at index 5 of shifted, and keys[5] is Digit5, so it is
// Digit5 with Shift. k is left alone when the result is false.
bool ascii_key(char c, CharKey& k) {
    using K = pc::Key;
    static const char plain[] = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
    static const char shifted[] = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>? ";
    static const K keys[] = {K::Backquote, K::Digit1, K::Digit2, K::Digit3, K::Digit4, K::Digit5, K::Digit6,
                             K::Digit7, K::Digit8, K::Digit9, K::Digit0, K::Minus, K::Equals, K::Q, K::W,
                             K::E, K::R, K::T, K::Y, K::U, K::I, K::O, K::P, K::LeftBracket,
                             K::RightBracket, K::Backslash, K::A, K::S, K::D, K::F, K::G, K::H, K::J, K::K,
                             K::L, K::Semicolon, K::Quote, K::Z, K::X, K::C, K::V, K::B, K::N, K::M,
                             K::Comma, K::Period, K::Slash, K::Space};
    static_assert(sizeof plain - 1 == sizeof keys / sizeof keys[0]);
    static_assert(sizeof shifted - 1 == sizeof keys / sizeof keys[0]);
    // strchr also finds the closing zero, whose index would be one past the end of keys.
    if (!c) return false;
    if (const char* p = std::strchr(plain, c)) {
        k = {keys[p - plain], false};
        return true;
    }
    if (const char* p = std::strchr(shifted, c)) {
        k = {keys[p - shifted], true};
        return true;
    }
    return false;
}

bool char_presses(char32_t c, uint8_t shift_flags, std::vector<KeyEvent::Press>& out) {
    CharKey k;
    // The range is tested before c is narrowed to char, or 0x141 would pass as 'A' (0x41).
    if (c < 0x20 || c > 0x7E || !ascii_key(char(c), k)) return false;
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Caps Lock swaps the need for Shift on letters: with it on, 'A' is typed without Shift and
    // 'a' with it.
    bool want = k.shift != (letter && (shift_flags & CAPS_LOCK));
    bool held = shift_flags & (LEFT_SHIFT | RIGHT_SHIFT);
    std::vector<KeyEvent::Press> around;  // pressed before the key, undone after it
    if (want && !held) around.push_back({pc::Key::LeftShift, true});
    if (!want && (shift_flags & LEFT_SHIFT)) around.push_back({pc::Key::LeftShift, false});
    if (!want && (shift_flags & RIGHT_SHIFT)) around.push_back({pc::Key::RightShift, false});
    out.insert(out.end(), around.begin(), around.end());
    out.push_back({k.key, true});
    out.push_back({k.key, false});
    // Undone in reverse, so the Shift keys end as they began. For 'a' with both held: left up,
    // right up, A down, A up, right down, left down.
    for (auto it = around.rbegin(); it != around.rend(); ++it) out.push_back({it->key, !it->down});
    return true;
}

bool type_text(const std::string& utf8, void (*beep)()) {
    size_t refused = 0;
    std::string gb = utf8_to_gb2312_each(utf8, refused);
    if (refused) beep();
    if (gb.empty()) return false;
    pc::type_gb2312(gb);
    return true;
}

bool type_pasted(std::string text, void (*beep)()) {
    // One line break at most is cut, "\n" before "\r" so that "\r\n" goes whole; "a\n\n" keeps its
    // first "\n".
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return type_text(text, beep);
}

bool type_key_text(pc::Key k, const std::string& text, void (*beep)()) {
    if (text.size() == 1 && text[0] >= 0x20 && text[0] < 0x7F) {
        const uint8_t scan = pc::key_scancodes(k, true).back();
        // Scan code in the high byte, character in the low one: 0x1E and 'a' (0x61) make 0x1E61.
        return pc::store_keystroke(uint16_t(scan << 8 | uint8_t(text[0])));
    }
    return type_text(text, beep);
}

}  // namespace host
