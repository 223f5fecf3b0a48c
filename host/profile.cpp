/*
 * Builds the machine's profile from the ZEBPC_ environment variables and writes the help text that
 * describes them. One table drives both: each entry has a name, its help and a reader that checks
 * the value and stores it in the Profile. load_profile collects the variables, and parse_profile
 * refuses unknown names and then calls the readers in table order, which matters because some of
 * them look at drives read earlier. The first error ends the work with a one-line message, and the
 * caller's profile is replaced only when every reader has succeeded.
 */
#include "host/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "host/encoding.h"

extern char** environ;

namespace host {

namespace {

// Links are followed, and a path that cannot be looked at counts as no directory.
bool is_directory(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Falls back to "." when the path cannot be had, for one when it does not fit the buffer.
std::string current_folder() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// Empty parts are kept: "a;;b" gives three parts and an empty string gives one. The callers skip
// the empty ones, so a trailing separator does no harm.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t end = s.find(sep, start);
        if (end == std::string::npos) {
            parts.emplace_back(s, start);
            return parts;
        }
        parts.emplace_back(s, start, end - start);
        start = end + 1;
    }
}

// Digits only, without sign or blanks. At most 12 of them keeps the value below 10^12, so neither
// the sum here nor the multiplication by 1024 in read_heap can overflow. After a false return, out
// may hold part of a number.
bool parse_uint(const std::string& s, uint64_t& out) {
    if (s.empty() || s.size() > 12) return false;
    out = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = out * 10 + uint64_t(c - '0');
    }
    return true;
}

// Letters are stored in upper case, so "c=/srv" sets drive C, and a letter given twice keeps the
// later folder. A folder's name may contain '=' but not ';', which ends the item.
std::string parse_drives(const std::string& v, std::map<char, std::string>& drives) {
    for (const std::string& item : split(v, ';')) {
        if (item.empty()) continue;
        if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0])))
            return "ZEBPC_DRIVES: \"" + shown_value(item) + "\" is not LETTER=FOLDER";
        char letter = char(std::toupper(static_cast<unsigned char>(item[0])));
        std::string folder = item.substr(2);
        if (!is_directory(folder)) return "ZEBPC_DRIVES: drive " + std::string(1, letter) + ": folder " + shown_value(folder) + " does not exist";
        drives[letter] = folder;
    }
    return "";
}


// Takes each item apart from its end: "C:KIND@5*2" first loses "*2" and then "@5", which leaves
// the kind's name. Cutting at '@' first would leave "5*2" as the position, and that is no number.
std::string parse_faults(const std::string& v, std::vector<pc::DosFault>& faults) {
    for (const std::string& item : split(v, ';')) {
        if (item.empty()) continue;
        // Without a count or a position in the item, the fault keeps the values DosFault starts
        // with.
        pc::DosFault f;
        if (item.size() < 3 || item[1] != ':' || !std::isalpha(static_cast<unsigned char>(item[0])))
            return "ZEBPC_FAULTS: \"" + shown_value(item) + "\" is not DRIVE:KIND[@AFTER][*COUNT]";
        f.drive = char(std::toupper(static_cast<unsigned char>(item[0])));
        std::string rest = item.substr(2);
        size_t star = rest.find('*');
        if (star != std::string::npos) {
            uint64_t n;
            // The upper limit keeps the count within int32_t. Zero is refused here, while a
            // position of zero is allowed below.
            if (!parse_uint(rest.substr(star + 1), n) || n == 0 || n > 1000000)
                return "ZEBPC_FAULTS: bad count in \"" + shown_value(item) + "\"";
            f.count = int32_t(n);
            rest.resize(star);
        }
        size_t at = rest.find('@');
        if (at != std::string::npos) {
            uint64_t n;
            if (!parse_uint(rest.substr(at + 1), n) || n > 100000000) return "ZEBPC_FAULTS: bad position in \"" + shown_value(item) + "\"";
            f.after = uint32_t(n);
            rest.resize(at);
        }
        std::optional<pc::DosFaultKind> kind = pc::dos_fault_kind_from_name(rest);
        if (!kind) return "ZEBPC_FAULTS: unknown fault \"" + shown_value(rest) + "\" (" + pc::dos_fault_kind_names() + ")";
        f.kind = *kind;
        faults.push_back(f);
    }
    return "";
}

std::string read_whole_file(const std::string& path, std::string& out) {
    // Only a plain file: a device or a pipe could block the start or never end.
    // Opened without waiting, then looked at, so what is read is what was checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The open has failed already; this look only picks the message. A missing path or
        // something other than a plain file is "not a readable file", while a plain file that
        // would not open is "cannot read".
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return shown_value(path) + " is not a readable file";
        return "cannot read " + shown_value(path);
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return shown_value(path) + " is not a readable file";
    }
    out.clear();
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // A signal that interrupts the read is no error; the same read is tried again.
            if (errno == EINTR) continue;
            ::close(fd);
            return "cannot read " + shown_value(path);
        }
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return "";
}

// ---- one reader per variable, in the order of the table ----

using Value = const std::string*;  // null: the variable is not set

std::string read_drives(Value v, const ProfileEnv&, Profile& p) {
    // The current folder stands in only when the variable is not set. One that is set but empty
    // names no drive and is refused below.
    if (!v) {
        p.drives['C'] = current_folder();
        return "";
    }
    if (auto e = parse_drives(*v, p.drives); !e.empty()) return e;
    if (p.drives.empty()) return "ZEBPC_DRIVES: no drive given";
    return "";
}

// Must run after read_drives, whose result it checks.
std::string read_cwd(Value v, const ProfileEnv&, Profile& p) {
    if (v) {
        const std::string& c = *v;
        if (c.size() < 3 || c[1] != ':' || (c[2] != '\\' && c[2] != '/') || !std::isalpha(static_cast<unsigned char>(c[0])))
            return "ZEBPC_CWD: \"" + shown_value(c) + "\" is not a DOS directory like C:\\ or C:\\CARDS";
        p.cwd = c;
        // Only the drive letter is changed to upper case, to match the keys of drives; the rest
        // stays as written.
        p.cwd[0] = char(std::toupper(static_cast<unsigned char>(c[0])));
    }
    // Checked for the default directory as well: when the variable is not set, the default's drive
    // must still be among those given.
    if (!p.drives.count(p.cwd[0])) return "ZEBPC_CWD: drive " + std::string(1, p.cwd[0]) + ": is not in ZEBPC_DRIVES";
    return "";
}

// A value taken as it is.
template <std::string Profile::*field>
std::string read_text(Value v, const ProfileEnv&, Profile& p) {
    // When the variable is not set, the field keeps what Profile starts with.
    if (v) p.*field = *v;
    return "";
}

std::string read_date(Value v, const ProfileEnv&, Profile& p) {
    if (!v) return "";
    pc::DosDate d{};
    // Parsed into a local date first, so a bad value leaves the profile's date alone.
    if (!parse_date(*v, d)) return "ZEBPC_DATE: \"" + shown_value(*v) + "\" is not a date YYYY-MM-DD between 1980 and 2099";
    p.date = d;
    return "";
}

// A value that is one of two words; out keeps its default when there is none.
std::string read_either(Value v, const char* name, const char* a, const char* b, std::string& out) {
    if (!v) return "";
    // An empty value is still a value, and it is refused like any other wrong word.
    if (*v != a && *v != b) return std::string(name) + ": \"" + shown_value(*v) + "\" is neither " + a + " nor " + b;
    out = *v;
    return "";
}

std::string read_display(Value v, const ProfileEnv& env, Profile& p) {
    // An empty one names no display.
    auto named = [](const char* s) { return s && *s; };
    bool has_display = named(std::getenv("DISPLAY")) || named(std::getenv("WAYLAND_DISPLAY"));
    // An entry in env overrides what the process's own environment said, even when it is empty.
    // load_profile passes on only ZEBPC_ names, so for it the process's environment decides.
    if (auto it = env.find("DISPLAY"); it != env.end()) has_display = !it->second.empty();
    // A key script is a run without a person: it runs the same with a display or without.
    auto script = env.find("ZEBPC_KEYS");
    // The default goes in first and an explicit word then replaces it. "window" together with a
    // key script passes here; envset's main refuses that pair.
    p.display = has_display && (script == env.end() || script->second.empty()) ? "window" : "headless";
    return read_either(v, "ZEBPC_DISPLAY", "window", "headless", p.display);
}

std::string read_keys(Value v, const ProfileEnv&, Profile& p) {
    if (!v) return "";
    // A leading '@' means the rest is a file name. The file is taken whole, line ends included,
    // which the script parser skips as blanks between tokens.
    if (!v->empty() && (*v)[0] == '@') {
        if (auto e = read_whole_file(v->substr(1), p.keys); !e.empty()) return "ZEBPC_KEYS: " + e;
    } else {
        p.keys = *v;
    }
    return "";
}

std::string read_chinese_system(Value v, const ProfileEnv&, Profile& p) {
    if (!v) return "";
    const std::string& c = *v;
    if (c.size() != 1 || !(std::isdigit(static_cast<unsigned char>(c[0])) || c[0] == 'a' || c[0] == 'A'))
        return "ZEBPC_CHINESE_SYSTEM: \"" + shown_value(c) + "\" is not one of 0-9, a, A";
    // The letter's case is kept, so 'a' and 'A' remain two different choices.
    p.chinese_system = c[0];
    return "";
}

std::string read_heap(Value v, const ProfileEnv&, Profile& p) {
    if (!v) return "";
    std::string s = *v;
    uint64_t mult = 1;
    // "200K" becomes 200 with a multiplier of 1024, so 204800 bytes. A lone "K" leaves no digits
    // and is refused by parse_uint.
    if (!s.empty() && (s.back() == 'K' || s.back() == 'k')) {
        mult = 1024;
        s.pop_back();
    }
    uint64_t n;
    // n has a value only once parse_uint has succeeded, so the limit must be tested second. "640K"
    // is exactly the limit of 655360 and passes; "641K" does not.
    if (!parse_uint(s, n) || n * mult > 640 * 1024)
        return "ZEBPC_HEAP: \"" + shown_value(*v) + "\" is not a byte count up to 640K (like 65536 or 200K)";
    p.heap = uint32_t(n * mult);
    return "";
}

std::string read_faults(Value v, const ProfileEnv&, Profile& p) {
    if (!v) return "";
    if (auto e = parse_faults(*v, p.faults); !e.empty()) return e;
    // Needs the drives to be read already: a fault on a drive that the machine lacks is an error.
    for (const pc::DosFault& f : p.faults)
        if (!p.drives.count(f.drive)) return "ZEBPC_FAULTS: drive " + std::string(1, f.drive) + ": is not in ZEBPC_DRIVES";
    return "";
}

std::string read_console(Value v, const ProfileEnv&, Profile& p) {
    // The default is set here because read_either leaves its target alone when there is no value.
    p.console = "utf8";
    return read_either(v, "ZEBPC_CONSOLE", "utf8", "gb2312", p.console);
}

std::string read_counts(Value v, const ProfileEnv&, Profile& p) {
    std::string counts = "0";
    std::string e = read_either(v, "ZEBPC_COUNTS", "0", "1", counts);
    // The word is checked as text and then turned into a flag; a bad word leaves "0" in counts, so
    // the flag is off when the error is returned.
    p.counts = counts == "1";
    return e;
}

}  // namespace

bool parse_date(const std::string& d, pc::DosDate& out) {
    // The fixed length and the two dashes leave fields of 4, 2 and 2 characters, so leading zeros
    // are required: 1999-1-5 is refused.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    uint64_t y, m, day;
    if (!parse_uint(d.substr(0, 4), y) || !parse_uint(d.substr(5, 2), m) || !parse_uint(d.substr(8, 2), day))
        return false;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it is used as an index into days.
    if (y < 1980 || y > 2099 || m < 1 || m > 12 || day < 1) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The table gives February 29 days, cut to 28 outside leap years: 2023-02-29 is over its limit
    // of 28 and fails, while 2024-02-29 passes.
    uint64_t limit = (m == 2 && !leap) ? 28 : uint64_t(days[m - 1]);
    if (day > limit) return false;
    out.year = int16_t(y);
    out.month = int8_t(m);
    out.day = int8_t(day);
    return true;
}

const std::vector<ProfileVariable>& profile_variables() {
    // The order is the order of reading: ZEBPC_DRIVES must stay ahead of ZEBPC_CWD and
    // ZEBPC_FAULTS, whose readers look for their drives in the profile. ZEBPC_DISPLAY may stand
    // before ZEBPC_KEYS because its reader looks for the script in env.
    static const std::vector<ProfileVariable> table = {
        {"ZEBPC_DRIVES", "drive folders, e.g. C=/srv/dos/c;D=/mnt/cards (default: C is the current folder)",
         read_drives},
        {"ZEBPC_CWD", "current DOS drive and directory (default C:\\)", read_cwd},
        {"ZEBPC_PATH", "the program's DOS PATH, e.g. C:\\ZEB;D:\\ (default empty)", read_text<&Profile::path>},
        {"ZEBPC_DATE", "fixed DOS date YYYY-MM-DD (default today)", read_date},
        {"ZEBPC_DISPLAY",
         "window or headless (default window where a display is available and\nno key script is given; a key script runs headless only)",
         read_display},
        {"ZEBPC_KEYS",
         "key script, or @FILE to read it from a file:\n"
         "named keys Enter Esc Tab BS Space Up Down Left Right Home End PgUp PgDn\n"
         "Ins Del F1..F12, with Shift+ Ctrl+ Alt+ (Ctrl+Break); \"text\" typed\n"
         "(Chinese through the input method); { ... } queued at once;\n"
         "snap:FILE.png writes the screen when the program next waits\n"
         "(snap:FILE.txt: as UTF-8 text, one line a text row)",
         read_keys},
        {"ZEBPC_SNAPSHOT",
         "file written with the screen when the program ends: FILE.png a picture,\n"
         "FILE.txt the screen as UTF-8 text (setup: its console, as text only)",
         read_text<&Profile::snapshot>},
        {"ZEBPC_CHINESE_SYSTEM", "resident Chinese system 0-9, a, A (default: the one ZEB.ENV names)",
         read_chinese_system},
        {"ZEBPC_FONT_GB2312", "your own 16x16 GB2312 font (94x94 row-pair layout, 282752 bytes)",
         read_text<&Profile::font_gb2312>},
        {"ZEBPC_FONT_ASCII", "your own 8x16 font of 256 characters (4096 bytes)", read_text<&Profile::font_ascii>},
        {"ZEBPC_HEAP", "far heap left to the program, bytes or K (default 256K, at most 640K)", read_heap},
        {"ZEBPC_FAULTS",
         "injected drive faults DRIVE:KIND[@AFTER][*COUNT];... with KIND one of\n" + pc::dos_fault_kind_names() +
             ":\n"
             "AFTER file operations on the drive pass (default 0), then the next COUNT\n"
             "operations (default all) meet the fault; write protection and a full\n"
             "disk only stop those of them that write; power off kills the program\n"
             "before its operation is done",
         read_faults},
        {"ZEBPC_CONSOLE", "utf8 or gb2312: how setup's console text reaches the terminal", read_console},
        {"ZEBPC_COUNTS",
         "1: at the end, the file operations of each drive (counted as\n"
         "ZEBPC_FAULTS counts them) and the far heap's peaks on stderr",
         read_counts},
    };
    return table;
}

// Unknown names are looked for before any value is read, so a misspelled setting stops the start
// instead of being ignored. Names without the prefix are passed over, which lets env also carry
// DISPLAY.
std::string parse_profile(const ProfileEnv& env, Profile& out) {
    const std::vector<ProfileVariable>& table = profile_variables();
    // Names are compared as views, length first: no key is made of a name, and
    // most pairs differ in length.
    for (const auto& kv : env) {
        if (kv.first.rfind("ZEBPC_", 0) != 0) continue;
        bool ok = false;
        for (const ProfileVariable& var : table) ok = ok || std::string_view(kv.first) == var.name;
        if (!ok) return shown_value(kv.first) + ": unknown setting (see --help)";
    }
    Profile p;
    for (const ProfileVariable& var : table) {
        const std::string* value = nullptr;  // a look along the few variables set
        for (const auto& kv : env)
            if (std::string_view(kv.first) == var.name) {
                value = &kv.second;
                break;
            }
        // Every reader is called, with null for a variable that is not set, because some defaults
        // are worked out there and the drive of the default directory is checked there too.
        if (auto e = var.read(value, env, p); !e.empty()) return e;
    }
    out = std::move(p);
    return "";
}

std::string load_profile(Profile& out) {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        // Cut at the first '=', since values may contain more of them: ZEBPC_DRIVES=C=/srv gives
        // the value "C=/srv".
        size_t eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string name = kv.substr(0, eq);
        if (name.rfind("ZEBPC_", 0) == 0) env[name] = kv.substr(eq + 1);
    }
    return parse_profile(env, out);
}

// The text has three parts: a line on usage, the table's entries, and notes on exit codes that
// depend on the program's name, with those of setup used for any name but envset.
std::string profile_help(const char* program) {
    std::string h = std::string("usage: ") + program +
                    "\n"
                    "Runs on an emulated PC set up by these environment variables:\n";
    for (const ProfileVariable& var : profile_variables()) {
        std::string name = var.name;
        // Two blanks and a name padded to 22 put the help in column 24; a longer name would still
        // get one blank after it.
        h += "  " + name + std::string(name.size() < 22 ? 22 - name.size() : 1, ' ');
        // Line breaks within an entry's help are followed by 26 blanks, which sets the continued
        // lines two columns deeper than the first.
        for (char c : var.help) h += c == '\n' ? std::string("\n") + std::string(26, ' ') : std::string(1, c);
        h += '\n';
    }
    h += "A bad value stops the start with one line on standard error and exit code 2.\n";
    if (std::string(program) == "envset")
        h += "In the window, Ctrl+V pastes the clipboard's text as the input method types it (a\n"
             "character GB2312 lacks is left out with a beep); no program of the system uses it.\n";
    if (std::string(program) == "envset")
        h += "Exit codes: 0 done; 2 a bad value; 3 the key script ran out while the program waited;\n"
             "  4 when a snapshot could not be written (the run itself was done);\n"
             "  70 the emulated machine met something it cannot do; 128+N the window's machine was\n"
             "  switched off by signal N (129 HUP, 130 INT, 143 TERM). Closing the window, or\n"
             "  Ctrl+Alt+Del in it, switches the machine off with 0; neither writes anything.\n";
    else
        h += "Exit codes: 0 done; 1 the answers could not be saved, or a drive failed half way (the next\n"
             "  run completes the change); 2 a bad value;\n"
             "  4 the answers were saved but the snapshot could not be written;\n"
             "  70 the emulated machine met something it cannot do (the console input ended while a\n"
             "  question waited, among others).\n";
    return h;
}

}  // namespace host
