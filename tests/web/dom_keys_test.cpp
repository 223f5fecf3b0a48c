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

// Writes a press list as text to compare with a table: key name, then + for down or - for up,
// parted by single blanks, as in "LeftShift+ 7+". An empty list gives "", which is how a row says
// that nothing is sent.
std::string shown(const std::vector<host::KeyEvent::Press>& v) {
    std::string s;
    for (const auto& p : v) s += (s.empty() ? "" : " ") + std::string(pc::key_name(p.key)) + (p.down ? "+" : "-");
    return s;
}

struct Event {
    const char* code;
    const char* key;
    bool down;
    bool ctrl_or_alt;
    // Handed on unchanged. In the rows 0x02 goes with a held left Shift, 0x04 with Ctrl and 0x08
    // with Alt; 0x0A joins the first and last.
    uint8_t flags;
    const char* presses;
};

// Each table is one keyboard, its events in order.
void run(const std::vector<Event>& events) {
    // One object lives through the whole table because a release depends on the presses before it,
    // so reordering rows changes what they should give.
    host::web::DomKeyboard kb;
    for (const Event& e : events)
        EXPECT_EQ(shown(kb.presses(e.code, e.key, e.down, e.ctrl_or_alt, e.flags)), e.presses)
            << e.code << " " << e.key << (e.down ? " down" : " up");
}

// The character picks the key and the press sends a whole tap. Shift is bent to fit and then put
// back: "/" on a held Shift lifts it around Slash, while "&" without Shift wraps it around 7.
TEST(DomKeys, PrintableKeysTypeTheLayoutsCharacter) {
    run({
        {"KeyY", "z", true, false, 0, "Z+ Z-"},  // German layout: the key at Y types z
        {"KeyY", "z", false, false, 0, ""},      // its release was in the tap
        {"ShiftLeft", "Shift", true, false, 0, "LeftShift+"},
        {"Digit7", "/", true, false, 0x02, "LeftShift- Slash+ Slash- LeftShift+"},
        {"Digit7", "/", false, false, 0x02, ""},
        {"ShiftLeft", "Shift", false, false, 0x02, "LeftShift-"},
        {"Digit1", "&", true, false, 0, "LeftShift+ 7+ 7- LeftShift-"},  // French layout
        {"Space", " ", true, false, 0, "Space+ Space-"},
    });
}

// Here the code decides, so Numpad1 with "1" stays Kp1, and down and up are sent separately.
TEST(DomKeys, NamedAndKeypadKeysGoByPlaceDownAndUp) {
    run({
        {"Enter", "Enter", true, false, 0, "Enter+"},
        {"Enter", "Enter", false, false, 0, "Enter-"},
        {"ArrowDown", "ArrowDown", true, false, 0, "Down+"},
        {"ArrowDown", "ArrowDown", true, false, 0, "Down+"},  // held: the repeat
        {"ArrowDown", "ArrowDown", false, false, 0, "Down-"},
        {"Numpad1", "1", true, false, 0x20, "Kp1+"},
        {"Numpad1", "1", false, false, 0x20, "Kp1-"},
        {"Tab", "Tab", true, false, 0, "Tab+"},
        {"Tab", "Tab", false, false, 0, "Tab-"},
        {"Tab", "Tab", false, false, 0, ""},  // released again: it is not down
    });
}

// The character still picks the key, but Shift is left alone: "X" with flags 0x0A gives just X+
// X-.
TEST(DomKeys, CtrlAndAltTakeTheKeyOfTheLayoutsCharacter) {
    run({
        {"ControlLeft", "Control", true, true, 0x04, "LeftCtrl+"},
        {"KeyY", "z", true, true, 0x04, "Z+ Z-"},
        {"KeyY", "z", false, true, 0x04, ""},
        {"BracketLeft", "[", true, true, 0x04, "LeftBracket+ LeftBracket-"},
        {"ControlLeft", "Control", false, false, 0, "LeftCtrl-"},
        {"AltLeft", "Alt", true, true, 0x08, "LeftAlt+"},
        {"KeyX", "X", true, true, 0x0A, "X+ X-"},
    });
}

// A press that sends nothing must leave nothing held, so the releases in these rows are silent
// too.
TEST(DomKeys, DeadKeysInputMethodKeysAndOtherScriptsSendNothing) {
    run({
        {"BracketLeft", "Dead", true, false, 0, ""},
        {"BracketLeft", "Dead", false, false, 0, ""},
        {"KeyK", "Process", true, false, 0, ""},
        {"KeyK", "Process", false, false, 0, ""},
        {"Digit2", "\xC3\xA9", true, false, 0, ""},  // e acute in UTF-8, on a French layout, arrives as text
        {"KeyQ", "\xD0\xB9", true, false, 0, ""},    // Cyrillic short i in UTF-8
        {"MetaLeft", "Meta", true, false, 0, ""},
    });
}

}  // namespace
