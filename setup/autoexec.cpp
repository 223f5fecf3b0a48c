#include "setup/autoexec.h"

#include "setup/texts.h"

namespace {

constexpr char AUTOEXEC[] = "c:\\autoexec.bat";
constexpr char BACKUP[] = "c:\\autoexec.old";
constexpr char AUTOSTART_LINE[] = "zeb\n";
constexpr char CTRL_Z = 0x1A;

}  // namespace

bool is_autostart_line(const std::string& line) {
    if (line.size() != 4 || line[3] != '\n') return false;
    for (int i = 0; i < 3; ++i) {
        char c = line[size_t(i)];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != AUTOSTART_LINE[i]) return false;
    }
    return true;
}

std::string with_autostart(const std::string& bat) {
    std::string out = bat;
    while (!out.empty() && out.back() == CTRL_Z) out.pop_back();
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out + "zeb\r\n";
}

// Lines as a text-mode read gives them (CR LF is a line end, every other byte,
// NUL and Ctrl+Z included, is part of a line), each written back as text.
std::string without_autostart(const std::string& bat) {
    std::string out;
    std::string line;
    auto take = [&]() {
        if (!is_autostart_line(line)) {
            for (char c : line) {
                if (c == '\n') out += '\r';
                out += c;
            }
        }
        line.clear();
    };
    for (size_t i = 0; i < bat.size(); ++i) {
        if (bat[i] == '\r' && i + 1 < bat.size() && bat[i + 1] == '\n') continue;
        line += bat[i];
        if (bat[i] == '\n') take();
    }
    take();
    return out;
}

int16_t plan_autostart_change(char answer, char previous, std::vector<Replacement>& files, const char*& failure) {
    std::string bat;
    bool exists = false;
    bool readable = read_whole_file(AUTOEXEC, bat, exists);
    bool adding = answer == '1';
    // Taking zeb out needs a zeb put in by an earlier run, and a file to take it from.
    bool changes = adding || (previous != '3' && (exists || !readable));
    if (!readable) {
        failure = changes ? TXT_NO_AUTOEXEC : TXT_NO_BACKUP;
        return -1;
    }
    // The backup is the file as it was. A read-only one is left out when the file
    // does not change, so that the answers are not lost for a backup nothing
    // depends on; a drive that fails stops the whole, which the next run makes.
    if (exists) files.push_back(Replacement{BACKUP, bat, !changes, TXT_NO_BACKUP});
    if (changes) files.push_back(Replacement{AUTOEXEC, adding ? with_autostart(bat) : without_autostart(bat), false, TXT_NO_AUTOEXEC});
    return 0;
}
