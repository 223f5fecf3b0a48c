// The host's keys: each physical key's name and the set-1 scan codes it sends.
#include <algorithm>
#include <bitset>
#include <cctype>
#include <initializer_list>

#include "pc/detail.h"
#include "pc/keyboard.h"

namespace pc {

namespace {

// The scan code is the one sent on a press. It must stay below 0x80, because bit 7 marks the
// release.
struct KeyInfo {
    const char* name;
    uint8_t scan;
    bool e0;
};

// Indexed by the numeric value of Key, so rows must follow the enum's order; the assertion below
// catches a missing row but not two swapped ones. Keypad and cursor keys share scan codes and
// differ only in e0: Kp8 is 48, Up is E0 48. For Pause and PrintScreen only the name is used, as
// scancodes() answers for them before it reads the table.
constexpr KeyInfo KEYS[] = {
    {"Esc", 0x01, false},        {"F1", 0x3B, false},         {"F2", 0x3C, false},
    {"F3", 0x3D, false},         {"F4", 0x3E, false},         {"F5", 0x3F, false},
    {"F6", 0x40, false},         {"F7", 0x41, false},         {"F8", 0x42, false},
    {"F9", 0x43, false},         {"F10", 0x44, false},        {"F11", 0x57, false},
    {"F12", 0x58, false},        {"PrintScreen", 0x37, true}, {"ScrollLock", 0x46, false},
    {"Pause", 0x45, false},      {"Backquote", 0x29, false},  {"1", 0x02, false},
    {"2", 0x03, false},          {"3", 0x04, false},          {"4", 0x05, false},
    {"5", 0x06, false},          {"6", 0x07, false},          {"7", 0x08, false},
    {"8", 0x09, false},          {"9", 0x0A, false},          {"0", 0x0B, false},
    {"Minus", 0x0C, false},      {"Equals", 0x0D, false},     {"Backspace", 0x0E, false},
    {"Tab", 0x0F, false},        {"Q", 0x10, false},          {"W", 0x11, false},
    {"E", 0x12, false},          {"R", 0x13, false},          {"T", 0x14, false},
    {"Y", 0x15, false},          {"U", 0x16, false},          {"I", 0x17, false},
    {"O", 0x18, false},          {"P", 0x19, false},          {"LeftBracket", 0x1A, false},
    {"RightBracket", 0x1B, false}, {"Backslash", 0x2B, false}, {"CapsLock", 0x3A, false},
    {"A", 0x1E, false},          {"S", 0x1F, false},          {"D", 0x20, false},
    {"F", 0x21, false},          {"G", 0x22, false},          {"H", 0x23, false},
    {"J", 0x24, false},          {"K", 0x25, false},          {"L", 0x26, false},
    {"Semicolon", 0x27, false},  {"Quote", 0x28, false},      {"Enter", 0x1C, false},
    {"LeftShift", 0x2A, false},  {"IntlBackslash", 0x56, false}, {"Z", 0x2C, false},
    {"X", 0x2D, false},          {"C", 0x2E, false},          {"V", 0x2F, false},
    {"B", 0x30, false},          {"N", 0x31, false},          {"M", 0x32, false},
    {"Comma", 0x33, false},      {"Period", 0x34, false},     {"Slash", 0x35, false},
    {"RightShift", 0x36, false}, {"LeftCtrl", 0x1D, false},   {"LeftAlt", 0x38, false},
    {"Space", 0x39, false},      {"RightAlt", 0x38, true},    {"RightCtrl", 0x1D, true},
    {"Insert", 0x52, true},      {"Delete", 0x53, true},      {"Home", 0x47, true},
    {"End", 0x4F, true},         {"PageUp", 0x49, true},      {"PageDown", 0x51, true},
    {"Up", 0x48, true},          {"Down", 0x50, true},        {"Left", 0x4B, true},
    {"Right", 0x4D, true},       {"NumLock", 0x45, false},    {"KpDivide", 0x35, true},
    {"KpMultiply", 0x37, false}, {"KpMinus", 0x4A, false},    {"KpPlus", 0x4E, false},
    {"KpEnter", 0x1C, true},     {"Kp0", 0x52, false},        {"Kp1", 0x4F, false},
    {"Kp2", 0x50, false},        {"Kp3", 0x51, false},        {"Kp4", 0x4B, false},
    {"Kp5", 0x4C, false},        {"Kp6", 0x4D, false},        {"Kp7", 0x47, false},
    {"Kp8", 0x48, false},        {"Kp9", 0x49, false},        {"KpDecimal", 0x53, false},
};
static_assert(sizeof KEYS / sizeof KEYS[0] == size_t(Key::Count), "one entry per key");

// Keys held on the host's side, updated as events arrive. The BIOS shift flags change only when
// INT 09h handles the bytes, so the two can differ while codes are still queued.
std::bitset<size_t(Key::Count)> s_down;

bool is_down(Key k) { return s_down.test(size_t(k)); }
bool ctrl_down() { return is_down(Key::LeftCtrl) || is_down(Key::RightCtrl); }
bool alt_down() { return is_down(Key::LeftAlt) || is_down(Key::RightAlt); }
bool shift_down() { return is_down(Key::LeftShift) || is_down(Key::RightShift); }

}  // namespace

namespace {

// The bytes of one key event, six at most (Pause): kept off the host heap, since
// a key script presses thousands of keys.
struct Scancodes {
    // Only the first count bytes are set; the rest are uninitialised.
    uint8_t bytes[6];
    uint8_t count = 0;
    // Takes at most six bytes, as the copy checks no bound. An empty list, as in "return {}",
    // gives count 0.
    Scancodes(std::initializer_list<uint8_t> b) : count(uint8_t(b.size())) { std::copy(b.begin(), b.end(), bytes); }
};

Scancodes scancodes(Key k, bool down) {
    if (k >= Key::Count) return {};
    if (k == Key::Pause) {
        // Pause sends its release codes together with the press, so letting go adds nothing.
        if (!down) return {};
        // INT 09h takes E0 46 with Ctrl held as a break: it empties the buffer and calls INT 1Bh.
        if (ctrl_down()) return {0xE0, 0x46, 0xE0, 0xC6};  // Break
        // After each E1 INT 09h skips two bytes, so 1D and 45 are not taken for Ctrl and Num Lock.
        return {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
    }
    if (k == Key::PrintScreen) {
        if (alt_down()) return {uint8_t(down ? 0x54 : 0xD4)};  // SysRq
        // With a real Shift or Ctrl held, the fake shift is left out.
        if (shift_down() || ctrl_down()) return {0xE0, uint8_t(down ? 0x37 : 0xB7)};
        // The fake left shift E0 2A wraps the key and is lifted last on release; INT 09h ignores
        // both halves.
        if (down) return {0xE0, 0x2A, 0xE0, 0x37};
        return {0xE0, 0xB7, 0xE0, 0xAA};
    }
    const KeyInfo& info = KEYS[size_t(k)];
    // For example, A sends 1E when pressed and 9E when released.
    uint8_t code = down ? info.scan : uint8_t(info.scan | 0x80);
    if (info.e0) return {0xE0, code};
    return {code};
}

}  // namespace

// Gives the codes an event would send now, with the modifiers currently held, but sends nothing
// and records nothing.
std::vector<uint8_t> key_scancodes(Key k, bool down) {
    const Scancodes c = scancodes(k, down);
    return std::vector<uint8_t>(c.bytes, c.bytes + c.count);
}

std::string_view key_name(Key k) { return k < Key::Count ? KEYS[size_t(k)].name : std::string_view(); }

// Ignores case, so "kpenter" finds KpEnter. When no name matches, out is left untouched.
bool key_from_name(std::string_view name, Key& out) {
    for (size_t i = 0; i < size_t(Key::Count); ++i) {
        std::string_view n = KEYS[i].name;
        if (n.size() != name.size()) continue;
        bool same = true;
        // The casts matter: std::tolower is undefined for negative values, which a plain char can
        // hold.
        for (size_t j = 0; j < n.size() && same; ++j)
            same = std::tolower(uint8_t(n[j])) == std::tolower(uint8_t(name[j]));
        if (same) {
            out = Key(i);
            return true;
        }
    }
    return false;
}

// A repeated press without a release sends the press code again, like a held key repeating.
void key_event(Key k, bool down) {
    if (k >= Key::Count) return;
    const Scancodes c = scancodes(k, down);
    s_down.set(size_t(k), down);
    send_scancodes(c.bytes, c.count);
}

void tap_key(Key k) {
    key_event(k, true);
    key_event(k, false);
}

// Sends no release codes; install_keyboard clears the BIOS flags itself.
void detail::release_all_keys() { s_down.reset(); }

}  // namespace pc
