// Key reading: the BIOS keyboard services and the system's key codes.
#pragma once
#include <cstdint>

// A key as the system sees it, compared as a signed 16-bit value: a typed byte,
// a GB2312 pair (lead * 100h + trail), or FF00h + a control byte or scan code.
using KeyCode = int16_t;

constexpr KeyCode key_code(uint16_t v) { return static_cast<KeyCode>(v); }

constexpr KeyCode KEY_CTRL_A = key_code(0x0001);
constexpr KeyCode KEY_CTRL_F = key_code(0x0006);
constexpr KeyCode KEY_CTRL_J = key_code(0x000A);
constexpr KeyCode KEY_CTRL_L = key_code(0x000C);
constexpr KeyCode KEY_CTRL_O = key_code(0x000F);
constexpr KeyCode KEY_SPACE = key_code(0x0020);
constexpr KeyCode KEY_BS = key_code(0xFF08);
constexpr KeyCode KEY_TAB = key_code(0xFF09);
constexpr KeyCode KEY_ENTER = key_code(0xFF0D);
constexpr KeyCode KEY_ESC = key_code(0xFF1B);
constexpr KeyCode KEY_F1 = key_code(0xFF3B);
constexpr KeyCode KEY_F2 = key_code(0xFF3C);
constexpr KeyCode KEY_F3 = key_code(0xFF3D);
constexpr KeyCode KEY_F4 = key_code(0xFF3E);
constexpr KeyCode KEY_F5 = key_code(0xFF3F);
constexpr KeyCode KEY_F6 = key_code(0xFF40);
constexpr KeyCode KEY_F7 = key_code(0xFF41);
constexpr KeyCode KEY_F8 = key_code(0xFF42);
constexpr KeyCode KEY_F9 = key_code(0xFF43);
constexpr KeyCode KEY_HOME = key_code(0xFF47);
constexpr KeyCode KEY_UP = key_code(0xFF48);
constexpr KeyCode KEY_LEFT = key_code(0xFF4B);
constexpr KeyCode KEY_RIGHT = key_code(0xFF4D);
constexpr KeyCode KEY_DOWN = key_code(0xFF50);
constexpr KeyCode KEY_INS = key_code(0xFF52);
constexpr KeyCode KEY_DEL = key_code(0xFF53);
constexpr KeyCode KEY_SHIFT_F1 = key_code(0xFF54);
constexpr KeyCode KEY_SHIFT_F2 = key_code(0xFF55);
constexpr KeyCode KEY_SHIFT_F3 = key_code(0xFF56);
constexpr KeyCode KEY_SHIFT_F4 = key_code(0xFF57);
constexpr KeyCode KEY_SHIFT_F5 = key_code(0xFF58);
constexpr KeyCode KEY_SHIFT_F6 = key_code(0xFF59);
constexpr KeyCode KEY_SHIFT_F7 = key_code(0xFF5A);
constexpr KeyCode KEY_SHIFT_F8 = key_code(0xFF5B);
constexpr KeyCode KEY_SHIFT_F9 = key_code(0xFF5C);
constexpr KeyCode KEY_SHIFT_HOME = key_code(0xFF87);
constexpr KeyCode KEY_SHIFT_UP = key_code(0xFF88);
constexpr KeyCode KEY_SHIFT_LEFT = key_code(0xFF8B);
constexpr KeyCode KEY_SHIFT_RIGHT = key_code(0xFF8D);
constexpr KeyCode KEY_SHIFT_DOWN = key_code(0xFF90);

// INT 16h 01h: 00FFh when a key waits (it stays in the buffer), else 0.
uint16_t bios_key_ready();
// INT 16h 00h: waits; scan code in the high byte, character byte in the low byte.
uint16_t bios_read_key();
// INT 16h 02h: the shift-flag byte in the low byte, the high byte as the BIOS leaves it.
uint16_t bios_shift_state();

// Waits for one key (two keystrokes for a double-byte character).
KeyCode read_key();
// Drops the type-ahead.
void flush_keyboard();
