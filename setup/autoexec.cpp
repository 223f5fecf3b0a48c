#include "setup/autoexec.h"

#include "pc/dos.h"
#include "setup/files.h"
#include "setup/texts.h"

namespace {

constexpr char AUTOEXEC[] = "C:\\AUTOEXEC.BAT";  // as the screen names it
constexpr char BACKUP[] = "C:\\AUTOEXEC.OLD";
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

// DOS reads a batch file up to its first Ctrl+Z: that part is what is patched,
// and the rest stays as it is.
size_t read_part(const std::string& bat) {
    size_t z = bat.find(CTRL_Z);
    return z == std::string::npos ? bat.size() : z;
}

// zeb ends its line as the file's last line end does (CR LF when there is none).
std::string with_autostart(const std::string& bat) {
    const size_t end = read_part(bat);
    size_t lf = bat.rfind('\n', end == 0 ? 0 : end - 1);
    bool lf_only = lf != std::string::npos && (lf == 0 || bat[lf - 1] != '\r');
    const char* eol = lf_only ? "\n" : "\r\n";
    std::string out = bat.substr(0, end);
    if (!out.empty() && out.back() == '\r') out += '\n';
    else if (!out.empty() && out.back() != '\n') out += eol;
    return out + "zeb" + eol + bat.substr(end);
}

// Lines as a text-mode read gives them (LF ends one, a CR just before it is part
// of its end, every other byte, NUL included, belongs to the line); each line
// that stays keeps its bytes and its own line end.
std::string without_autostart(const std::string& bat) {
    const size_t end = read_part(bat);
    std::string out;
    for (size_t at = 0; at < end;) {
        size_t lf = bat.find('\n', at);
        size_t next = lf == std::string::npos || lf >= end ? end : lf + 1;
        std::string line = bat.substr(at, next - at);
        std::string read = line;  // as text mode hands it over
        if (read.size() >= 2 && read.compare(read.size() - 2, 2, "\r\n") == 0) read.erase(read.size() - 2, 1);
        if (!is_autostart_line(read)) out += line;
        at = next;
    }
    return out + bat.substr(end);
}

int16_t plan_autostart_change(char answer, char previous, std::vector<Replacement>& files, Stop& stop) {
    std::string bat;
    bool exists = false;
    bool readable = read_whole_file(AUTOEXEC, bat, exists);
    if (!readable || !exists) {
        // A name held by what is no file of the drive (a folder, a device, a
        // link that leads out of it) is no missing file, nor is one the drive
        // failed to tell about.
        int16_t blocker = pc::dos_replace_blocker(AUTOEXEC);
        if (blocker < 0 || holds_no_file(blocker)) {
            readable = false;
            stop.blocker = known_blocker(blocker);
        }
    }
    bool adding = answer == '1';
    // Taking zeb out needs a zeb put in by an earlier run, and a file to take it from.
    bool changes = adding || (previous != '3' && (exists || !readable));
    if (!readable) {
        stop.target = AUTOEXEC;
        stop.failure = changes ? TXT_NO_AUTOEXEC : TXT_NO_BACKUP;
        return -1;
    }
    // The backup is the file as it was. A read-only one is left out when the file
    // does not change, so that the answers are not lost for a backup nothing
    // depends on; a drive that fails stops the whole, which the next run makes.
    if (exists) files.push_back(Replacement{BACKUP, bat, !changes, TXT_NO_BACKUP});
    if (changes) files.push_back(Replacement{AUTOEXEC, adding ? with_autostart(bat) : without_autostart(bat), false, TXT_NO_AUTOEXEC});
    return 0;
}
