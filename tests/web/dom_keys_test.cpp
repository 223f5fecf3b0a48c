// Browser key events on the emulated keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/web/dom_keys.h"

namespace {

using pc::Key;

// The table runs both ways: each listed code must find its key, and names that only look like
// codes must be refused.
TEST(DomKeys, CodesNameTheirKeys) {
    const struct {
        const char* code;
        Key key;
    } cases[] = {
        {"KeyA", Key::A},          {"KeyZ", Key::Z},           {"Digit0", Key::Digit0},   {"Digit7", Key::Digit7},
        {"Numpad7", Key::Kp7},     {"NumpadEnter", Key::KpEnter}, {"NumpadSubtract", Key::KpMinus},
        {"ArrowUp", Key::Up},      {"ArrowLeft", Key::Left},   {"Escape", Key::Esc},      {"Equal", Key::Equals},
        {"BracketLeft", Key::LeftBracket}, {"ShiftRight", Key::RightShift}, {"ControlLeft", Key::LeftCtrl},
        {"AltRight", Key::RightAlt}, {"Backquote", Key::Backquote}, {"IntlBackslash", Key::IntlBackslash},
        {"Enter", Key::Enter},     {"Tab", Key::Tab},          {"Space", Key::Space},     {"F11", Key::F11},
        {"PageDown", Key::PageDown}, {"Pause", Key::Pause},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a lookup that returns true without setting k still
        // fails the comparison.
        Key k = Key::Count;
        EXPECT_TRUE(host::web::key_of_dom_code(c.code, k)) << c.code;
        EXPECT_EQ(k, c.key) << c.code;
    }
    // The keyboard's own names that are no DOM codes, and codes it has no key for.
    for (const char* code : {"A", "keya", "Up", "LeftShift", "Esc", "Kp7", "KpEnter", "Equals", "MetaLeft",
                             "ContextMenu", "Numpad", "KeyAB", "Digit", "", "F13"}) {
        // Only the return value matters here, and k is not read afterwards.
        Key k;
        EXPECT_FALSE(host::web::key_of_dom_code(code, k)) << code;
    }
}

std::string shown(const host::web::DomAction& a) {
    std::string s;
    for (const auto& p : a.presses)
        s += (s.empty() ? "" : " ") + std::string(pc::key_name(p.key)) + (p.down ? "+" : "-");
    if (!a.text.empty()) s += (s.empty() ? "'" : " '") + a.text + "' on " + std::string(pc::key_name(a.text_key));
    return s;
}

constexpr uint8_t SHIFT = host::web::held::SHIFT, CTRL = host::web::held::CTRL, ALT = host::web::held::ALT,
                  ALTGR = host::web::held::ALTGR;

struct Event {
    const char* code;
    const char* key;
    bool down;
    uint8_t mods;  // what getModifierState says is held
    // Handed on unchanged. In the rows 0x02 goes with a held left Shift, 0x04 with Ctrl and 0x08
    // with Alt; 0x0A joins the first and last.
    uint8_t flags;
    const char* presses;
};

// Each table is one keyboard, its events in order.
void run(const std::vector<Event>& events) {
    host::web::DomKeyboard kb;
    for (const Event& e : events)
        EXPECT_EQ(shown(kb.event(e.code, e.key, e.down, e.mods, e.flags)), e.presses)
            << e.code << " " << e.key << (e.down ? " down" : " up");
}

TEST(DomKeys, PrintableKeysTypeTheLayoutsCharacter) {
    run({
        {"KeyY", "z", true, 0, 0, "Z+ Z-"},  // German layout: the key at Y types z
        {"KeyY", "z", false, 0, 0, ""},      // its release was in the tap
        {"ShiftLeft", "Shift", true, SHIFT, 0, "LeftShift+"},
        {"Digit7", "/", true, SHIFT, 0x02, "LeftShift- Slash+ Slash- LeftShift+"},
        {"Digit7", "/", false, SHIFT, 0x02, ""},
        {"ShiftLeft", "Shift", false, 0, 0x02, "LeftShift-"},
        {"Digit1", "&", true, 0, 0, "LeftShift+ 7+ 7- LeftShift-"},  // French layout
        {"Space", " ", true, 0, 0, "Space+ Space-"},
    });
}

TEST(DomKeys, AltGrCharactersAreStoredOnTheKeyPressed) {
    run({
        // German, on Linux: AltGr is its own modifier.
        {"AltRight", "AltGraph", true, ALTGR, 0, "RightAlt+"},
        {"KeyQ", "@", true, ALTGR, 0x08, "'@' on Q"},
        {"KeyQ", "@", false, ALTGR, 0x08, ""},
        {"Minus", "\\", true, ALTGR, 0x08, "'\\' on Minus"},
        {"Digit7", "{", true, ALTGR, 0x08, "'{' on 7"},
        {"AltRight", "AltGraph", false, 0, 0x08, "RightAlt-"},
        // French, on Windows: AltGr comes as Ctrl and Alt together.
        {"ControlLeft", "Control", true, CTRL | ALTGR, 0, "LeftCtrl+"},
        {"AltRight", "AltGraph", true, CTRL | ALT | ALTGR, 0x0C, "RightAlt+"},
        {"Digit0", "@", true, CTRL | ALT | ALTGR, 0x0C, "'@' on 0"},
        {"Digit6", "|", true, CTRL | ALT | ALTGR, 0x0C, "'|' on 6"},
        {"Digit2", "~", true, CTRL | ALT | ALTGR, 0x0C, "'~' on 2"},
    });
}

TEST(DomKeys, NamedAndKeypadKeysGoByPlaceDownAndUp) {
    run({
        {"Enter", "Enter", true, 0, 0, "Enter+"},
        {"Enter", "Enter", false, 0, 0, "Enter-"},
        {"ArrowDown", "ArrowDown", true, 0, 0, "Down+"},
        {"ArrowDown", "ArrowDown", true, 0, 0, "Down+"},  // held: the repeat
        {"ArrowDown", "ArrowDown", false, 0, 0, "Down-"},
        {"Numpad1", "End", true, 0, 0, "Kp1+"},  // Num Lock off
        {"Numpad1", "End", false, 0, 0, "Kp1-"},
        {"Tab", "Tab", true, 0, 0, "Tab+"},
        {"Tab", "Tab", false, 0, 0, "Tab-"},
        {"Tab", "Tab", false, 0, 0, ""},  // released again: it is not down
    });
}

// The host's Num Lock is on: the keypad's keys say "2", ".", "+".
TEST(DomKeys, TheKeypadTypesWhatTheHostsNumLockMakes) {
    run({
        {"NumLock", "NumLock", true, 0, 0, ""},  // the BIOS's own stays off
        {"NumLock", "NumLock", false, 0, 0, ""},
        {"Numpad2", "2", true, 0, 0, "'2' on Kp2"},
        {"Numpad2", "2", false, 0, 0, ""},
        {"NumpadDecimal", ".", true, 0, 0, "'.' on KpDecimal"},
        {"NumpadAdd", "+", true, 0, 0, "'+' on KpPlus"},
        {"NumpadEnter", "Enter", true, 0, 0, "KpEnter+"},
        {"Numpad2", "ArrowDown", true, 0, 0, "Kp2+"},
    });
}

TEST(DomKeys, CtrlAndAltTakeTheKeyOfTheLayoutsCharacter) {
    run({
        {"ControlLeft", "Control", true, CTRL, 0x04, "LeftCtrl+"},
        {"KeyY", "z", true, CTRL, 0x04, "Z+ Z-"},
        {"KeyY", "z", false, CTRL, 0x04, ""},
        {"BracketLeft", "[", true, CTRL, 0x04, "LeftBracket+ LeftBracket-"},
        {"ControlLeft", "Control", false, 0, 0, "LeftCtrl-"},
        {"AltLeft", "Alt", true, ALT, 0x08, "LeftAlt+"},
        {"KeyX", "X", true, ALT | SHIFT, 0x0A, "X+ X-"},
    });
}

TEST(DomKeys, CtrlOnAnotherScriptGoesByTheKeysPlace) {
    run({
        // Russian: Ctrl+F, Ctrl+A, Ctrl+L show Cyrillic letters.
        {"ControlLeft", "Control", true, CTRL, 0, "LeftCtrl+"},
        {"KeyF", "\xD0\xB0", true, CTRL, 0x04, "F+ F-"},
        {"KeyA", "\xD1\x84", true, CTRL, 0x04, "A+ A-"},
        {"KeyL", "\xD0\xB4", true, CTRL, 0x04, "L+ L-"},
        {"KeyF", "\xD0\xB0", false, CTRL, 0x04, ""},
        {"ControlLeft", "Control", false, 0, 0x04, "LeftCtrl-"},
        {"KeyF", "\xD0\xB0", true, 0, 0, ""},  // without Ctrl the letter comes as text
    });
}

TEST(DomKeys, AModifierTheBrowserNoLongerHoldsIsLetGo) {
    run({
        // The input method swallowed Shift's release: the next key says it is up.
        {"ShiftLeft", "Shift", true, SHIFT, 0, "LeftShift+"},
        {"Tab", "Tab", true, 0, 0x02, "LeftShift- Tab+"},
        {"Tab", "Tab", false, 0, 0, "Tab-"},
        {"ShiftLeft", "Shift", false, 0, 0, ""},  // already let go
        // AltGr's, while a preedit was open.
        {"AltRight", "AltGraph", true, ALTGR, 0, "RightAlt+"},
        {"KeyK", "Process", true, 0, 0x08, "RightAlt-"},
        // Held ones stay: Ctrl+Shift with both down.
        {"ControlLeft", "Control", true, CTRL, 0, "LeftCtrl+"},
        {"ShiftRight", "Shift", true, CTRL | SHIFT, 0x04, "RightShift+"},
        {"Home", "Home", true, CTRL | SHIFT, 0x05, "Home+"},
        {"ShiftRight", "Shift", false, CTRL, 0x05, "RightShift-"},
    });
}

TEST(DomKeys, DeadKeysInputMethodKeysAndOtherScriptsSendNothing) {
    run({
        {"BracketLeft", "Dead", true, 0, 0, ""},
        {"BracketLeft", "Dead", false, 0, 0, ""},
        {"KeyK", "Process", true, 0, 0, ""},
        {"KeyK", "Process", false, 0, 0, ""},
        {"Digit2", "\xC3\xA9", true, 0, 0, ""},  // e acute in UTF-8, on a French layout, arrives as text
        {"KeyQ", "\xD0\xB9", true, 0, 0, ""},    // Cyrillic short i in UTF-8
        {"MetaLeft", "Meta", true, 0, 0, ""},
    });
}

}  // namespace
