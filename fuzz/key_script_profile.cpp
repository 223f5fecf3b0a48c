// Key scripts and machine-profile values of any bytes. Neither parser may crash;
// an error is one line (it is printed as the one line a bad start shows) and
// leaves the result as it was; a success is a result the runner can use as it is.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/keyscript.h"
#include "host/profile.h"

namespace {

// The bytes an error line may not hold but NUL: the controls but tab, and DEL.
const std::string CONTROLS = [] {
    std::string s;
    for (char c = 1; c < 0x20; ++c)
        if (c != '\t') s += c;
    return s + '\x7F';
}();

void check_one_line(const std::string& e, const char* what) {
    FUZZ_CHECK(!e.empty(), "%s: empty error", what);
    // Looked for by the C library, not a byte at a time: a line may show a value
    // of kilobytes. strpbrk stops at a NUL, so what it finds comes before any.
    const char* bad = std::strpbrk(e.c_str(), CONTROLS.c_str());
    if (!bad) bad = static_cast<const char*>(std::memchr(e.data(), '\0', e.size()));
    FUZZ_CHECK(!bad, "%s: error line holds control byte %02X: %s", what, bad ? uint8_t(*bad) : 0, e.c_str());
}

// Every key that goes down comes up again in the same event, and none comes up
// that is not down: the keyboard is left as it was found.
void check_presses(const std::vector<host::KeyEvent::Press>& keys, const std::string& token) {
    FUZZ_CHECK(!keys.empty(), "\"%s\": a key event without keys", token.c_str());
    std::vector<int> down(size_t(pc::Key::Count), 0);
    for (const auto& p : keys) {
        FUZZ_CHECK(p.key < pc::Key::Count, "\"%s\": key out of range", token.c_str());
        int& d = down[size_t(p.key)];
        if (p.down) {
            ++d;
        } else {
            FUZZ_CHECK(d > 0, "\"%s\": a key comes up that is not down", token.c_str());
            --d;
        }
    }
    for (int d : down) FUZZ_CHECK(d == 0, "\"%s\": a key stays down", token.c_str());
}

void check_key_script(const std::string& script) {
    std::vector<host::ScriptStep> steps(1);
    steps[0].text = "untouched";
    std::string e = host::parse_key_script(script, steps);
    if (!e.empty()) {
        check_one_line(e, "key script");
        FUZZ_CHECK(steps.size() == 1 && steps[0].text == "untouched", "a failed parse changed the steps");
        return;
    }
    for (const host::ScriptStep& s : steps) {
        FUZZ_CHECK(!s.text.empty(), "a step without its text");
        FUZZ_CHECK(s.events.empty() != s.snapshot.empty(), "step \"%s\" is neither keys nor a snapshot", s.text.c_str());
        for (const host::KeyEvent& ev : s.events) {
            if (ev.kind == host::KeyEvent::KEYS) {
                check_presses(ev.keys, s.text);
            } else {
                // What an input method stores, scan code 0: a byte of a GB2312 pair, or
                // in a commit (a text in { }) a printable ASCII character too.
                const bool gb = ev.keystroke >= 0xA1 && ev.keystroke <= 0xFE;
                const bool ascii = ev.keystroke >= 0x20 && ev.keystroke < 0x7F && s.text[0] == '{';
                FUZZ_CHECK(ev.keys.empty() && (gb || ascii), "step \"%s\": keystroke %04X is no commit byte",
                           s.text.c_str(), ev.keystroke);
            }
        }
    }
    std::vector<host::ScriptStep> again;
    FUZZ_CHECK(host::parse_key_script(script, again).empty() && again.size() == steps.size(),
               "the same script parses differently");

    std::vector<host::KeyEvent::Press> presses;
    if (host::named_key_events(script, presses)) check_presses(presses, script);
}

bool valid_drive_letter(char c) { return c >= 'A' && c <= 'Z'; }

// env holds the one variable `name`.
void check_profile(const char* name, const host::ProfileEnv& env) {
    host::Profile p;
    p.cwd = "untouched";
    std::string e = host::parse_profile(env, p);
    if (!e.empty()) {
        check_one_line(e, name);
        FUZZ_CHECK(p.cwd == "untouched", "%s: a failed profile changed the result", name);
        return;
    }
    FUZZ_CHECK(!p.drives.empty(), "%s: no drive", name);
    for (const auto& [letter, folder] : p.drives)
        FUZZ_CHECK(valid_drive_letter(letter) && !folder.empty(), "%s: drive %c has no folder", name, letter);
    FUZZ_CHECK(p.cwd.size() >= 3 && p.cwd[1] == ':' && (p.cwd[2] == '\\' || p.cwd[2] == '/') && p.drives.count(p.cwd[0]),
               "%s: current directory %s is not on a drive", name, p.cwd.c_str());
    if (p.date)
        FUZZ_CHECK(p.date->year >= 1980 && p.date->year <= 2099 && p.date->month >= 1 && p.date->month <= 12 &&
                       p.date->day >= 1 && p.date->day <= 31,
                   "%s: date %d-%d-%d", name, p.date->year, p.date->month, p.date->day);
    FUZZ_CHECK(p.display == "window" || p.display == "headless", "%s: display %s", name, p.display.c_str());
    FUZZ_CHECK(p.console == "utf8" || p.console == "gb2312", "%s: console %s", name, p.console.c_str());
    FUZZ_CHECK(p.heap <= 640 * 1024, "%s: heap of %u bytes", name, p.heap);
    if (p.chinese_system) FUZZ_CHECK(std::strchr("0123456789aA", *p.chinese_system) && *p.chinese_system, "%s: system", name);
    for (const pc::DosFault& f : p.faults) {
        FUZZ_CHECK(p.drives.count(f.drive), "%s: fault on drive %c that does not exist", name, f.drive);
        FUZZ_CHECK(f.kind <= pc::DosFaultKind::PowerOff, "%s: fault kind %d", name, int(f.kind));
        FUZZ_CHECK(f.count == -1 || f.count > 0, "%s: fault count %d", name, f.count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    check_key_script(s);
    // An environment variable ends at its first NUL. One environment, its one entry
    // renamed for each variable in turn: the value is copied once, not once a variable.
    host::ProfileEnv env;
    env.emplace(std::string(), s.substr(0, s.find('\0')));
    for (const host::ProfileVariable& v : host::profile_variables()) {
        auto entry = env.extract(env.begin());
        entry.key() = v.name;
        env.insert(std::move(entry));
        check_profile(v.name, env);
    }
    return 0;
}
