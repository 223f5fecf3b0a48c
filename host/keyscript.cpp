/*
 * Turns a key script into the steps a headless run delivers, one for each wait of the program. The
 * script is first cut into tokens, and each token then becomes key presses, input-method bytes or
 * a snapshot name. Outside braces a named key is a step and a text gives one step per character;
 * inside braces everything is gathered into a single step. Errors come back as one line of text,
 * and the caller's steps are replaced only when the whole script is good.
 */
#include "host/keyscript.h"

#include <cctype>
#include <cstring>

#include "host/encoding.h"
#include "host/typing.h"
#include "pc/keyboard.h"

namespace host {

namespace {

// Script names that differ from the keyboard's own key names.
struct Alias {
    const char* name;
    pc::Key key;
};
constexpr Alias ALIASES[] = {
    {"BS", pc::Key::Backspace}, {"PgUp", pc::Key::PageUp}, {"PgDn", pc::Key::PageDown},
    {"Ins", pc::Key::Insert},   {"Del", pc::Key::Delete},
};
// Keys a script may name besides letters and digits with Ctrl or Alt.
constexpr const char* SCRIPT_KEYS[] = {"Enter", "Esc", "Tab", "Space", "Up", "Down", "Left", "Right", "Home",
                                       "End", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
                                       "F11", "F12"};

// Aliases are tried first, then the list of allowed names; a name in neither is refused without
// asking the keyboard, so a script cannot reach other keys by their own names.
bool script_key(const std::string& name, pc::Key& k) {
    for (const Alias& a : ALIASES) {
        if (name == a.name) {
            k = a.key;
            return true;
        }
    }
    for (const char* n : SCRIPT_KEYS)
        if (name == n) return pc::key_from_name(name, k);
    return false;
}

void tap(std::vector<KeyEvent::Press>& out, pc::Key k) {
    out.push_back({k, true});
    out.push_back({k, false});
}

// Splits into tokens: quoted texts (with \" and \\), braces, and blank-separated words.
std::string tokenize(const std::string& s, std::vector<std::string>& tokens) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '{' || c == '}') {
            tokens.emplace_back(1, char(c));
            ++i;
        } else if (c == '"') {
            // The opening quote stays at the front of the token to mark it as a text: a quoted
            // brace gives a token of two characters, which the parser cannot take for a real
            // brace.
            std::string t = "\"";
            ++i;
            bool closed = false;
            while (i < s.size()) {
                char d = s[i++];
                // Only a quote or another backslash can be escaped; before any other character the
                // backslash is kept as an ordinary one.
                if (d == '\\' && i < s.size() && (s[i] == '"' || s[i] == '\\')) {
                    t += s[i++];
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    t += d;
                }
            }
            if (!closed) return "key script: unclosed quote in " + shown_value(t);
            tokens.push_back(std::move(t));
        } else {
            std::string t;
            // A word also ends at a brace or a quote, so {Up} needs no blanks and gives three
            // tokens.
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '{' && s[i] != '}' &&
                   s[i] != '"')
                t += s[i++];
            tokens.push_back(std::move(t));
        }
    }
    return "";
}

// The events of one typed text, one per character: ASCII as the keys that type it,
// or, in a commit of the input method, as its bytes like the rest.
std::string text_events(const std::string& text, bool commit, std::vector<KeyEvent>& out) {
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const long c = next_utf8(text, i);
        if (c >= 0 && c < 0x80) {
            CharKey k;
            // Asked for in a commit too, although the key is not used there: a character without a
            // key is refused in both forms.
            if (!ascii_key(char(c), k)) return "key script: character " + std::to_string(c) + " cannot be typed";
            KeyEvent e;
            if (commit) {
                e.kind = KeyEvent::KEYSTROKE;
                e.keystroke = uint16_t(c);
                out.push_back(e);
                continue;
            }
            // Shift is pressed and released within the same event, so the next character starts
            // without it.
            if (k.shift) e.keys.push_back({pc::Key::LeftShift, true});
            tap(e.keys, k.key);
            if (k.shift) e.keys.push_back({pc::Key::LeftShift, false});
            out.push_back(std::move(e));
            continue;
        }
        if (c < 0) ++i;  // a byte that begins no character is named alone
        std::string ch = text.substr(at, i - at);
        auto gb = utf8_to_gb2312(ch);
        // Exactly two bytes are required, because the parser later takes the bytes of a lone text
        // in pairs.
        if (!gb || gb->size() != 2) return "key script: \"" + shown_value(ch) + "\" is not a GB2312 character";
        // The input method hands over the two bytes as keystrokes with scan code 0.
        for (unsigned char b : *gb) {
            KeyEvent e;
            e.kind = KeyEvent::KEYSTROKE;
            e.keystroke = b;
            out.push_back(e);
        }
    }
    return "";
}

}  // namespace

bool named_key_events(const std::string& token, std::vector<KeyEvent::Press>& out) {
    std::vector<pc::Key> mods;
    std::string rest = token;
    // Prefixes are taken off the front one by one in whatever order they stand: Ctrl+Shift+F1
    // leaves F1, with Ctrl and then Shift in mods.
    for (;;) {
        if (rest.rfind("Shift+", 0) == 0) {
            mods.push_back(pc::Key::LeftShift);
            rest = rest.substr(6);
        } else if (rest.rfind("Ctrl+", 0) == 0) {
            mods.push_back(pc::Key::LeftCtrl);
            rest = rest.substr(5);
        } else if (rest.rfind("Alt+", 0) == 0) {
            mods.push_back(pc::Key::LeftAlt);
            rest = rest.substr(4);
        } else {
            break;
        }
    }
    bool ctrl_or_alt = false;
    for (pc::Key m : mods) ctrl_or_alt = ctrl_or_alt || m != pc::Key::LeftShift;
    pc::Key key;
    CharKey ck;
    if (rest == "Break" && ctrl_or_alt) {
        key = pc::Key::Pause;  // Ctrl+Pause is Break
    } else if (!script_key(rest, key)) {
        // A letter or digit counts as a key name only with Ctrl or Alt; plain ones are written as
        // quoted text. It is looked up in lower case, so Ctrl+F and Ctrl+f give the same presses,
        // neither with Shift.
        if (!(rest.size() == 1 && ctrl_or_alt && std::isalnum(static_cast<unsigned char>(rest[0])) &&
              ascii_key(char(std::tolower(static_cast<unsigned char>(rest[0]))), ck)))
            return false;
        key = ck.key;
    }
    // Modifiers go down in the order written and up in reverse, around the tap. Nothing is added
    // to out before the name is known to be good.
    for (pc::Key m : mods) out.push_back({m, true});
    tap(out, key);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) out.push_back({*it, false});
    return true;
}

std::string parse_key_script(const std::string& script, std::vector<ScriptStep>& out) {
    std::vector<std::string> tokens;
    if (auto e = tokenize(script, tokens); !e.empty()) return e;
    std::vector<ScriptStep> steps;
    // Null outside braces; inside them it points to group_step, which collects the events until
    // the closing brace.
    ScriptStep* group = nullptr;
    ScriptStep group_step;
    for (const std::string& t : tokens) {
        if (t == "{") {
            if (group) return "key script: { inside { ... }";
            // A fresh step each time, since the previous group was moved away.
            group_step = ScriptStep{};
            group_step.text = "{";
            group = &group_step;
            continue;
        }
        if (t == "}") {
            if (!group) return "key script: } without {";
            if (group_step.events.empty()) return "key script: empty { }";  // a wait given nothing
            group_step.text += " }";
            steps.push_back(std::move(group_step));
            group = nullptr;
            continue;
        }
        std::vector<ScriptStep> made;
        if (t[0] == '"') {
            std::vector<KeyEvent> events;
            // Inside { ... } a text is one commit of the input method, however long.
            if (auto e = text_events(t.substr(1), group != nullptr, events); !e.empty()) return e;
            if (events.empty()) return "key script: empty text \"\"";
            // The tokenizer dropped the closing quote; it is put back for messages.
            const std::string text = t + "\"";
            if (group) {
                group_step.text += " " + text;
                group_step.events.insert(group_step.events.end(), events.begin(), events.end());
                continue;
            }
            // Alone, a text is typed character by character; a Chinese character is
            // one step of two keystrokes, as an input method commits it.
            for (size_t i = 0; i < events.size(); ++i) {
                ScriptStep s;
                s.text = text;
                s.events.push_back(std::move(events[i]));
                // Without a commit, only Chinese characters give KEYSTROKE events, two in a row
                // each. A text of one letter and one Chinese character has three events and
                // becomes two steps.
                if (s.events.back().kind == KeyEvent::KEYSTROKE && i + 1 < events.size())
                    s.events.push_back(std::move(events[++i]));
                made.push_back(std::move(s));
            }
        } else if (t.rfind("snap:", 0) == 0) {
            if (t.size() == 5) return "key script: snap: needs a file name";
            if (group) return "key script: snap: inside { ... }";
            ScriptStep s;
            s.text = t;
            s.snapshot = t.substr(5);
            made.push_back(std::move(s));
        } else {
            ScriptStep s;
            s.text = t;
            // Within braces the modifiers are released in the group's own step, so that the keys
            // after them are not changed by them.
            s.chord = !group;
            KeyEvent e;
            if (!named_key_events(t, e.keys)) return "key script: unknown key \"" + shown_value(t) + "\"";
            s.events.push_back(std::move(e));
            made.push_back(std::move(s));
        }
        if (group) {
            // Only named keys get here within a group: texts were added above and snapshots
            // refused.
            for (ScriptStep& s : made) {
                group_step.text += " " + s.text;
                group_step.events.insert(group_step.events.end(), s.events.begin(), s.events.end());
            }
        } else {
            for (ScriptStep& s : made) steps.push_back(std::move(s));
        }
    }
    if (group) return "key script: unclosed {";
    // Reached only when every token was good, so after an error the caller's steps are as they
    // were.
    out = std::move(steps);
    return "";
}

}  // namespace host
