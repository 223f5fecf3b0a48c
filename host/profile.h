// The machine profile: how the emulated PC is set up for one run, read once at
// start from the ZEBPC_* environment variables.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/dos_host.h"

namespace host {

struct Profile {
    std::map<char, std::string> drives;  // letter -> host folder
    std::string cwd = "C:\\";            // current DOS drive and directory
    std::string path;                    // the program's DOS PATH
    std::optional<pc::DosDate> date;     // fixed DOS date, else today
    std::string display;                 // window or headless
    std::string keys;                    // the key script itself
    std::string snapshot;                // PNG or text written when the program ends
    std::optional<char> chinese_system;  // resident system to load, else from ZEB.ENV
    std::string font_gb2312;             // user's 16x16 font file
    std::string font_ascii;              // user's 8x16 font file
    uint32_t heap = 256 * 1024;          // far heap capacity in bytes
    std::vector<pc::DosFault> faults;
    std::string console;  // utf8 (default, following the locale) or gb2312
    bool counts = false;  // operations per drive and heap peaks on stderr at the end
};

using ProfileEnv = std::map<std::string, std::string>;  // name -> value

// The ZEBPC_* variables, in the order they are read and listed by --help.
struct ProfileVariable {
    const char* name;
    std::string help;  // its --help text; a newline starts an indented line
    // Reads the value (null when the variable is not set, for the default) into
    // the profile read so far; an error line or "".
    std::string (*read)(const std::string* value, const ProfileEnv& env, Profile& p);
};
const std::vector<ProfileVariable>& profile_variables();

// Reads the profile from an environment. Returns an error line for the first
// bad value, or an empty string (and only then sets out).
std::string parse_profile(const ProfileEnv& env, Profile& out);
// The same from the process environment.
std::string load_profile(Profile& out);

// YYYY-MM-DD, a real day from 1980 to 2099, as ZEBPC_DATE takes it.
bool parse_date(const std::string& text, pc::DosDate& out);

// The text `--help` prints: every variable, its form and its default.
std::string profile_help(const char* program);

}  // namespace host
