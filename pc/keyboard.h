// The keyboard as the host sees it: physical keys of a 101/102-key keyboard turned
// into scan-code set 1 bytes, sent through the 8042 controller (port 60h, IRQ 1,
// INT 09h), and text of an input method stored as GB2312 keystrokes (INT 16h 05h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

// Host-independent identity of a physical key.
enum class Key : uint8_t {
    Esc, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    PrintScreen, ScrollLock, Pause,
    Backquote, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
    Minus, Equals, Backspace,
    Tab, Q, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket, Backslash,
    CapsLock, A, S, D, F, G, H, J, K, L, Semicolon, Quote, Enter,
    LeftShift, IntlBackslash, Z, X, C, V, B, N, M, Comma, Period, Slash, RightShift,
    LeftCtrl, LeftAlt, Space, RightAlt, RightCtrl,
    Insert, Delete, Home, End, PageUp, PageDown, Up, Down, Left, Right,
    NumLock, KpDivide, KpMultiply, KpMinus, KpPlus, KpEnter,
    Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9, KpDecimal,
    Count
};

// Set-1 bytes the keyboard sends when the key goes down or up, given the keys it
// holds down already (Ctrl+Pause sends Break). Pause has no release code.
std::vector<uint8_t> key_scancodes(Key k, bool down);
// The key's name as written in key scripts ("F7", "Left", "KpEnter", "A"), and back
// (case-insensitive); false when the name is unknown.
std::string_view key_name(Key k);
bool key_from_name(std::string_view name, Key& out);

// A key goes down or up: its scan codes go through the controller. The keyboard
// remembers which keys are down.
void key_event(Key k, bool down);
// Press and release.
void tap_key(Key k);
// Raw set-1 bytes through the controller, one IRQ 1 each.
void send_scancodes(const uint8_t* codes, size_t count);
inline void send_scancodes(const std::vector<uint8_t>& codes) { send_scancodes(codes.data(), codes.size()); }

// One scan:char word into the BIOS buffer through INT 16h 05h; false when full.
bool store_keystroke(uint16_t scan_char);
// Committed input-method text: every byte one keystroke with scan code 0 (a GB2312
// character is its lead byte, then its trail byte). All of it is accepted (the
// result is bytes.size()): the keyboard holds it until nothing waits in the BIOS
// buffer before it and the program asks for a key, then puts in what fits, a pair
// never split, and the rest as the program takes keystrokes. Keys pressed
// meanwhile come after it. A flush of the buffer takes the rest of a commit the
// program has begun to take, never one committed behind keys that were waiting;
// Ctrl+Break drops all of it.
size_t type_gb2312(std::string_view bytes);

// No keystroke waits in the BIOS buffer.
bool bios_buffer_empty();
// Keystrokes the keyboard holds for the BIOS buffer (input-method text and the
// keys pressed behind it).
size_t queued_keystrokes();
// Scan-code bytes sent but not yet taken by INT 09h.
size_t pending_scancodes();

}  // namespace pc
