#include "host/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/encoding.h"

extern char** environ;

namespace host {

namespace {

bool is_directory(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string current_folder() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

bool parse_uint(const std::string& s, uint64_t& out) {
    if (s.empty() || s.size() > 12) return false;
    out = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        out = out * 10 + uint64_t(c - '0');
    }
    return true;
}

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

bool valid_date(const std::string& d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    uint64_t y, m, day;
    if (!parse_uint(d.substr(0, 4), y) || !parse_uint(d.substr(5, 2), m) || !parse_uint(d.substr(8, 2), day))
        return false;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1980 || y > 2099 || m < 1 || m > 12 || day < 1) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    uint64_t limit = (m == 2 && !leap) ? 28 : uint64_t(days[m - 1]);
    return day <= limit;
}

std::string parse_faults(const std::string& v, std::vector<pc::DosFault>& faults) {
    for (const std::string& item : split(v, ';')) {
        if (item.empty()) continue;
        pc::DosFault f;
        if (item.size() < 3 || item[1] != ':' || !std::isalpha(static_cast<unsigned char>(item[0])))
            return "ZEBPC_FAULTS: \"" + shown_value(item) + "\" is not DRIVE:KIND[@AFTER][*COUNT]";
        f.drive = char(std::toupper(static_cast<unsigned char>(item[0])));
        std::string rest = item.substr(2);
        size_t star = rest.find('*');
        if (star != std::string::npos) {
            uint64_t n;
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
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return shown_value(path) + " is not a readable file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read " + shown_value(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return "";
}

}  // namespace

std::string parse_profile(const std::map<std::string, std::string>& env, Profile& out) {
    Profile p;
    auto get = [&](const char* name) -> const std::string* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : &it->second;
    };
    for (const auto& kv : env) {
        static const char* const known[] = {"ZEBPC_DRIVES", "ZEBPC_CWD", "ZEBPC_PATH", "ZEBPC_DATE", "ZEBPC_DISPLAY",
                                            "ZEBPC_KEYS", "ZEBPC_SNAPSHOT", "ZEBPC_CHINESE_SYSTEM",
                                            "ZEBPC_FONT_GB2312", "ZEBPC_FONT_ASCII", "ZEBPC_HEAP", "ZEBPC_FAULTS",
                                            "ZEBPC_CONSOLE", "ZEBPC_COUNTS"};
        if (kv.first.rfind("ZEBPC_", 0) != 0) continue;
        bool ok = false;
        for (const char* k : known) ok = ok || kv.first == k;
        if (!ok) return shown_value(kv.first) + ": unknown setting (see --help)";
    }

    p.drives['C'] = current_folder();
    if (auto v = get("ZEBPC_DRIVES")) {
        p.drives.clear();
        if (auto e = parse_drives(*v, p.drives); !e.empty()) return e;
        if (p.drives.empty()) return "ZEBPC_DRIVES: no drive given";
    }
    if (auto v = get("ZEBPC_CWD")) {
        const std::string& c = *v;
        if (c.size() < 3 || c[1] != ':' || (c[2] != '\\' && c[2] != '/') || !std::isalpha(static_cast<unsigned char>(c[0])))
            return "ZEBPC_CWD: \"" + shown_value(c) + "\" is not a DOS directory like C:\\ or C:\\CARDS";
        p.cwd = c;
        p.cwd[0] = char(std::toupper(static_cast<unsigned char>(c[0])));
    }
    if (!p.drives.count(p.cwd[0])) return "ZEBPC_CWD: drive " + std::string(1, p.cwd[0]) + ": is not in ZEBPC_DRIVES";
    if (auto v = get("ZEBPC_PATH")) p.path = *v;
    if (auto v = get("ZEBPC_DATE")) {
        if (!valid_date(*v)) return "ZEBPC_DATE: \"" + shown_value(*v) + "\" is not a date YYYY-MM-DD between 1980 and 2099";
        p.date = *v;
    }
    bool has_display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (auto it = env.find("DISPLAY"); it != env.end()) has_display = !it->second.empty();
    // A key script is a run without a person: it runs the same with a display or without.
    const std::string* script = get("ZEBPC_KEYS");
    p.display = has_display && (!script || script->empty()) ? "window" : "headless";
    if (auto v = get("ZEBPC_DISPLAY")) {
        if (*v != "window" && *v != "headless") return "ZEBPC_DISPLAY: \"" + shown_value(*v) + "\" is neither window nor headless";
        p.display = *v;
    }
    if (auto v = get("ZEBPC_KEYS")) {
        if (!v->empty() && (*v)[0] == '@') {
            if (auto e = read_whole_file(v->substr(1), p.keys); !e.empty()) return "ZEBPC_KEYS: " + e;
        } else {
            p.keys = *v;
        }
    }
    if (auto v = get("ZEBPC_SNAPSHOT")) p.snapshot = *v;
    if (auto v = get("ZEBPC_CHINESE_SYSTEM")) {
        const std::string& c = *v;
        if (c.size() != 1 || !(std::isdigit(static_cast<unsigned char>(c[0])) || c[0] == 'a' || c[0] == 'A'))
            return "ZEBPC_CHINESE_SYSTEM: \"" + shown_value(c) + "\" is not one of 0-9, a, A";
        p.chinese_system = c[0];
    }
    if (auto v = get("ZEBPC_FONT_GB2312")) p.font_gb2312 = *v;
    if (auto v = get("ZEBPC_FONT_ASCII")) p.font_ascii = *v;
    if (auto v = get("ZEBPC_HEAP")) {
        std::string s = *v;
        uint64_t mult = 1;
        if (!s.empty() && (s.back() == 'K' || s.back() == 'k')) {
            mult = 1024;
            s.pop_back();
        }
        uint64_t n;
        if (!parse_uint(s, n) || n * mult > 640 * 1024)
            return "ZEBPC_HEAP: \"" + shown_value(*v) + "\" is not a byte count up to 640K (like 65536 or 200K)";
        p.heap = uint32_t(n * mult);
    }
    if (auto v = get("ZEBPC_FAULTS")) {
        if (auto e = parse_faults(*v, p.faults); !e.empty()) return e;
        for (const pc::DosFault& f : p.faults)
            if (!p.drives.count(f.drive)) return "ZEBPC_FAULTS: drive " + std::string(1, f.drive) + ": is not in ZEBPC_DRIVES";
    }
    p.console = "utf8";
    if (auto v = get("ZEBPC_CONSOLE")) {
        if (*v != "utf8" && *v != "gb2312") return "ZEBPC_CONSOLE: \"" + shown_value(*v) + "\" is neither utf8 nor gb2312";
        p.console = *v;
    }
    if (auto v = get("ZEBPC_COUNTS")) {
        if (*v != "0" && *v != "1") return "ZEBPC_COUNTS: \"" + *v + "\" is neither 0 nor 1";
        p.counts = *v == "1";
    }
    out = std::move(p);
    return "";
}

std::string load_profile(Profile& out) {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string name = kv.substr(0, eq);
        if (name.rfind("ZEBPC_", 0) == 0) env[name] = kv.substr(eq + 1);
    }
    return parse_profile(env, out);
}

std::string profile_help(const char* program) {
    std::string h = std::string("usage: ") + program +
                    "\n"
                    "Runs on an emulated PC set up by these environment variables:\n"
                    "  ZEBPC_DRIVES          drive folders, e.g. C=/srv/dos/c;D=/mnt/cards (default: C is the current folder)\n"
                    "  ZEBPC_CWD             current DOS drive and directory (default C:\\)\n"
                    "  ZEBPC_PATH            the program's DOS PATH, e.g. C:\\ZEB;D:\\ (default empty)\n"
                    "  ZEBPC_DATE            fixed DOS date YYYY-MM-DD (default today)\n"
                    "  ZEBPC_DISPLAY         window or headless (default window where a display is available and\n"
                    "                          no key script is given; a key script runs headless only)\n"
                    "  ZEBPC_KEYS            key script, or @FILE to read it from a file:\n"
                    "                          named keys Enter Esc Tab BS Space Up Down Left Right Home End PgUp PgDn\n"
                    "                          Ins Del F1..F12, with Shift+ Ctrl+ Alt+ (Ctrl+Break); \"text\" typed\n"
                    "                          (Chinese through the input method); { ... } queued at once;\n"
                    "                          snap:FILE.png writes the screen when the program next waits\n"
                    "  ZEBPC_SNAPSHOT        PNG file written with the screen when the program ends\n"
                    "  ZEBPC_CHINESE_SYSTEM  resident Chinese system 0-9, a, A (default: the one ZEB.ENV names)\n"
                    "  ZEBPC_FONT_GB2312     your own 16x16 GB2312 font (94x94 row-pair layout, 282752 bytes)\n"
                    "  ZEBPC_FONT_ASCII      your own 8x16 font of 256 characters (4096 bytes)\n"
                    "  ZEBPC_HEAP            far heap left to the program, bytes or K (default 256K, at most 640K)\n"
                    "  ZEBPC_FAULTS          injected drive faults DRIVE:KIND[@AFTER][*COUNT];... with KIND one of\n"
                    "                          write-protected not-ready sector-not-found general-failure disk-full\n"
                    "                          power-off: AFTER file operations on the drive pass (default 0), then\n"
                    "                          the next COUNT operations (default all) meet the fault; write\n"
                    "                          protection and a full disk only stop those of them that write;\n"
                    "                          power off kills the program before its operation is done\n"
                    "  ZEBPC_CONSOLE         utf8 or gb2312: how setup's console text reaches the terminal\n"
                    "  ZEBPC_COUNTS          1: at the end, the file operations of each drive (counted as\n"
                    "                          ZEBPC_FAULTS counts them) and the far heap's peaks on stderr\n"
                    "A bad value stops the start with one line on standard error and exit code 2.\n";
    if (std::string(program) == "envset")
        h += "In the window, Ctrl+V pastes the clipboard's text as the input method types it (a\n"
             "character GB2312 lacks is left out with a beep); no program of the system uses it.\n";
    return h;
}

}  // namespace host
