// Key scripts for headless runs: the keys a person presses, one after another.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/keyboard.h"

namespace host {

// One thing delivered to the keyboard.
struct KeyEvent {
    enum Kind { KEYS, KEYSTROKE } kind = KEYS;
    struct Press {
        pc::Key key;
        bool down;
    };
    std::vector<Press> keys;  // physical keys going down and up, through the controller
    uint16_t keystroke = 0;   // a byte of input-method text (scan code 0); those in a row are one commit
};

// What is taken at one wait of the program for a key.
struct ScriptStep {
    std::vector<KeyEvent> events;  // empty for a snapshot step
    std::string snapshot;          // snap:FILE.png
    std::string text;              // the token as written, for messages
    // A named key alone (Ctrl+F, Shift+Esc): its modifiers go up only when the
    // next step comes, so that the program finds them held while it handles the key.
    bool chord = false;
};

// Parses a script; returns an error line (empty on success).
std::string parse_key_script(const std::string& script, std::vector<ScriptStep>& out);

// The key presses of a named key with modifiers ("Shift+F1", "Ctrl+Break"), or
// false when the name is unknown.
bool named_key_events(const std::string& token, std::vector<KeyEvent::Press>& out);

}  // namespace host
