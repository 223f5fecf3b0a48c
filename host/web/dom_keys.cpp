#include "host/web/dom_keys.h"

#include <cctype>

#include "host/typing.h"

namespace host::web {

namespace {

using K = pc::Key;

struct Named {
    std::string_view code;
    K key;
};
// DOM codes whose key name differs from the one of pc::key_name.
constexpr Named RENAMED[] = {
    {"Escape", K::Esc},           {"Equal", K::Equals},          {"BracketLeft", K::LeftBracket},
    {"BracketRight", K::RightBracket}, {"ShiftLeft", K::LeftShift}, {"ShiftRight", K::RightShift},
    {"ControlLeft", K::LeftCtrl}, {"ControlRight", K::RightCtrl}, {"AltLeft", K::LeftAlt},
    {"AltRight", K::RightAlt},    {"NumpadDivide", K::KpDivide}, {"NumpadMultiply", K::KpMultiply},
    {"NumpadSubtract", K::KpMinus}, {"NumpadAdd", K::KpPlus},     {"NumpadEnter", K::KpEnter},
    {"NumpadDecimal", K::KpDecimal},
};

// DOM codes that are the keyboard's own key names.
constexpr std::string_view SAME[] = {
    "Backquote", "Minus", "Backspace", "Tab", "Backslash", "CapsLock", "Semicolon", "Quote", "Enter",
    "IntlBackslash", "Comma", "Period", "Slash", "Space", "Insert", "Delete", "Home", "End", "PageUp",
    "PageDown", "NumLock", "PrintScreen", "ScrollLock", "Pause", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
    "F8", "F9", "F10", "F11", "F12"};

// Modifier keys, and the held:: bits that say the browser holds them (AltGr is
// the right Alt key, and on some systems Ctrl and Alt as well).
struct Modifier {
    std::string_view code;
    uint8_t held_by;
};
constexpr Modifier MODIFIERS[] = {
    {"ShiftLeft", held::SHIFT},  {"ShiftRight", held::SHIFT}, {"ControlLeft", held::CTRL | held::ALTGR},
    {"ControlRight", held::CTRL}, {"AltLeft", held::ALT},     {"AltRight", held::ALT | held::ALTGR},
};

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The one character of `key` when it is a single printable ASCII character.
bool ascii_of(std::string_view key, char& c) {
    if (key.size() != 1 || key[0] < 0x20 || key[0] > 0x7E) return false;
    c = key[0];
    return true;
}

}  // namespace

bool key_of_dom_code(std::string_view code, pc::Key& out) {
    for (const Named& n : RENAMED) {
        if (n.code == code) {
            out = n.key;
            return true;
        }
    }
    std::string name;
    if (starts(code, "Key") && code.size() == 4) {
        name = code.substr(3);
    } else if (starts(code, "Digit") && code.size() == 6) {
        name = code.substr(5);
    } else if (starts(code, "Numpad") && code.size() == 7 && std::isdigit(static_cast<unsigned char>(code[6]))) {
        name = "Kp" + std::string(code.substr(6));
    } else if (starts(code, "Arrow")) {
        name = code.substr(5);
    } else {
        for (std::string_view same : SAME)
            if (same == code) name = code;
    }
    if (name.empty() || !pc::key_from_name(name, out)) return false;
    // key_from_name ignores case; DOM codes do not ("keya" is no code).
    return pc::key_name(out) == name;
}

DomAction DomKeyboard::event(std::string_view code, std::string_view key, bool down, uint8_t mods,
                             uint8_t shift_flags) {
    DomAction a;
    std::vector<KeyEvent::Press>& out = a.presses;
    pc::Key k;
    for (const Modifier& m : MODIFIERS) {
        if (m.code == code || (mods & m.held_by)) continue;
        auto it = by_code_.find(m.code);
        if (it == by_code_.end()) continue;
        by_code_.erase(it);
        if (key_of_dom_code(m.code, k)) out.push_back({k, false});
    }
    if (!down) {
        auto it = by_code_.find(code);
        if (it == by_code_.end()) return a;  // its press was typed as a character, or not sent
        by_code_.erase(it);
        if (key_of_dom_code(code, k)) out.push_back({k, false});
        return a;
    }
    // The host's Num Lock decides what the keypad types; the BIOS's stays off.
    if (code == "NumLock") return a;
    const bool ctrl_or_alt = (mods & (held::CTRL | held::ALT)) && !(mods & held::ALTGR);
    const bool keypad = starts(code, "Numpad");
    char c;
    const bool ascii = ascii_of(key, c);
    // AltGr's characters and the keypad's digits: the character itself, on the
    // key pressed, whatever the BIOS would make of that key with Alt held.
    if (ascii && !ctrl_or_alt && (keypad || (mods & held::ALTGR))) {
        CharKey ck;
        if (!key_of_dom_code(code, a.text_key)) {
            if (!ascii_key(c, ck)) return a;
            a.text_key = ck.key;
        }
        a.text = std::string(1, c);
        return a;
    }
    if (!keypad && ascii) {
        if (!ctrl_or_alt) {
            char_presses(char32_t(static_cast<unsigned char>(c)), shift_flags, out);
            return a;
        }
        // Ctrl+C, Alt+X, Ctrl+[: the key of the character the layout shows, with
        // the modifiers as they are held.
        CharKey ck;
        if (ascii_key(char(std::tolower(static_cast<unsigned char>(c))), ck)) {
            out.push_back({ck.key, true});
            out.push_back({ck.key, false});
            return a;
        }
    }
    // Named keys go by place. A printable key that produced no ASCII character
    // (a dead key, an input method at work, a letter of another script) sends
    // nothing, but for Ctrl and Alt, which then go by the key's place.
    bool named = key.size() > 1 && key != "Dead" && key != "Process" && key != "Unidentified";
    for (char b : key) named = named && static_cast<unsigned char>(b) < 0x80;  // "é" is a character
    if (!named && !keypad && ctrl_or_alt && key != "Process" && key_of_dom_code(code, k)) {
        out.push_back({k, true});
        out.push_back({k, false});
        return a;
    }
    if (!(named || keypad) || !key_of_dom_code(code, k)) return a;
    by_code_.insert(std::string(code));
    out.push_back({k, true});
    return a;
}

}  // namespace host::web
