#include "setup/autoexec.h"

#include <cstring>

#include "pc/dos.h"
#include "setup/files.h"

namespace {

constexpr char AUTOEXEC[] = "c:\\autoexec.bat";
constexpr char BACKUP[] = "c:\\autoexec.old";
constexpr char SCRATCH[] = "c:\\autoexec.$$$";
constexpr char AUTOSTART_LINE[] = "zeb\n";
constexpr int16_t LINE_SIZE = 160;
constexpr int CTRL_Z = 0x1A;

// C:\AUTOEXEC.BAT byte for byte with the line zeb added at its end. A last line
// without a line end gets one first, and a closing Ctrl+Z goes, since DOS reads
// nothing after it.
bool write_with_autostart(pc::DosFile* out) {
    int last = 0;
    bool ok = true;
    if (pc::DosFile* in = pc::dos_fopen(AUTOEXEC, "rb")) {
        bool held_ctrl_z = false;
        for (int c; ok && (c = pc::dos_fgetc(in)) != pc::DOS_EOF;) {
            if (held_ctrl_z) ok = pc::dos_fputc(CTRL_Z, out) != pc::DOS_EOF;
            held_ctrl_z = c == CTRL_Z;
            if (!held_ctrl_z && ok) {
                ok = pc::dos_fputc(c, out) != pc::DOS_EOF;
                last = c;
            }
        }
        if (pc::dos_ferror(in)) ok = false;  // a read that failed is not the end of the file
        pc::dos_fclose(in);
    } else if (file_exists(AUTOEXEC)) {
        return false;
    }
    if (ok && last != 0 && last != '\n') ok = pc::dos_fputs("\r\n", out) >= 0;
    return ok && pc::dos_fputs("zeb\r\n", out) >= 0;
}

// The backup without its zeb lines, read line by line in text mode. Only a line
// that is zeb as a whole goes; a piece of a longer line is never taken for one.
bool write_without_autostart(pc::DosFile* out) {
    pc::DosFile* in = pc::dos_fopen(BACKUP, "r");
    if (!in) return false;
    char line[LINE_SIZE];
    bool ok = true;
    bool line_start = true;
    while (ok && pc::dos_fgets(line, LINE_SIZE, in)) {
        size_t n = std::strlen(line);
        bool drop = line_start && is_autostart_line(line);
        line_start = n > 0 && line[n - 1] == '\n';
        if (!drop) ok = pc::dos_fputs(line, out) >= 0;
    }
    if (pc::dos_ferror(in)) ok = false;  // a read that failed is not the end of the file
    pc::dos_fclose(in);
    return ok;
}

}  // namespace

bool is_autostart_line(const char* line) {
    if (std::strlen(line) != 4 || line[3] != '\n') return false;
    for (int i = 0; i < 3; ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != AUTOSTART_LINE[i]) return false;
    }
    return true;
}

int16_t prepare_autostart_change(AutostartChange& change) {
    change.staged = false;
    bool existed = file_exists(AUTOEXEC);
    if (existed && pc::dos_access(AUTOEXEC, 2) != 0) return AUTOSTART_NOT_WRITTEN;
    change.backup_made = pc::dos_system("copy c:\\autoexec.bat c:\\autoexec.old > tmp") == 0;
    remove_tmp();
    // Whenever the answer changes C:\AUTOEXEC.OLD holds the file as it was;
    // rewriting from an older backup would also bring back what was changed since.
    if (existed && !change.backup_made) return AUTOSTART_NO_BACKUP;
    bool adding = change.answer == '1';
    if (!adding && (change.previous == '3' || !existed)) return 0;  // nothing to take out
    pc::DosFile* out = pc::dos_fopen(SCRATCH, adding ? "wb" : "w");
    if (!out) return AUTOSTART_NOT_WRITTEN;
    bool ok = adding ? write_with_autostart(out) : write_without_autostart(out);
    if (pc::dos_fclose(out) != 0) ok = false;
    if (!ok) {
        pc::dos_unlink(SCRATCH);
        return AUTOSTART_NOT_WRITTEN;
    }
    change.staged = true;
    return 0;
}

void cancel_autostart_change(const AutostartChange& change) {
    if (change.staged) pc::dos_unlink(SCRATCH);
}

int16_t apply_autostart_change(const AutostartChange& change) {
    if (!change.staged) return 0;
    return replace_file(SCRATCH, AUTOEXEC) ? int16_t(0) : AUTOSTART_NOT_WRITTEN;
}
