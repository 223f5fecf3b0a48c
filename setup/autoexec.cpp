#include "setup/autoexec.h"

#include <cstring>

#include "pc/dos.h"

namespace {

constexpr char AUTOEXEC[] = "c:\\autoexec.bat";
constexpr char BACKUP[] = "c:\\autoexec.old";
constexpr char SCRATCH[] = "c:\\autoexec.$$$";
constexpr char AUTOSTART_LINE[] = "zeb\n";
constexpr int16_t LINE_SIZE = 160;

bool exists(const char* name) { return pc::dos_access(name, 0) == 0; }

// The last character of a text file, 0 for an empty or missing one.
int last_char(const char* name) {
    pc::DosFile* f = pc::dos_fopen(name, "r");
    if (!f) return 0;
    int last = 0;
    for (int c; (c = pc::dos_fgetc(f)) != pc::DOS_EOF;) last = c;
    pc::dos_fclose(f);
    return last;
}

// Copies the backup into the scratch file without the zeb lines. Only a line that
// is zeb as a whole goes; pieces of a longer line are never taken for one.
bool write_without_autostart() {
    pc::DosFile* in = pc::dos_fopen(BACKUP, "r");
    if (!in) return false;
    pc::DosFile* out = pc::dos_fopen(SCRATCH, "w");
    if (!out) {
        pc::dos_fclose(in);
        return false;
    }
    char line[LINE_SIZE];
    bool ok = true;
    bool line_start = true;
    while (ok && pc::dos_fgets(line, LINE_SIZE, in)) {
        size_t n = std::strlen(line);
        bool drop = line_start && is_autostart_line(line);
        line_start = n > 0 && line[n - 1] == '\n';
        if (!drop) ok = pc::dos_fputs(line, out) >= 0;
    }
    pc::dos_fclose(in);
    if (pc::dos_fclose(out) != 0) ok = false;
    if (!ok) pc::dos_unlink(SCRATCH);
    return ok;
}

int16_t append_autostart() {
    int last = last_char(AUTOEXEC);
    bool needs_line_end = last != 0 && last != '\n';
    pc::DosFile* f = pc::dos_fopen(AUTOEXEC, "a");
    if (!f) return AUTOSTART_NOT_WRITTEN;
    bool ok = (!needs_line_end || pc::dos_fputs("\n", f) >= 0) && pc::dos_fputs(AUTOSTART_LINE, f) >= 0;
    if (pc::dos_fclose(f) != 0) ok = false;
    return ok ? 0 : AUTOSTART_NOT_WRITTEN;
}

// The scratch file takes the place of C:\AUTOEXEC.BAT.
int16_t replace_autoexec() {
    if (pc::dos_unlink(AUTOEXEC) != 0) {
        pc::dos_unlink(SCRATCH);
        return AUTOSTART_NOT_WRITTEN;
    }
    if (pc::dos_rename(SCRATCH, AUTOEXEC) == 0) return 0;
    // The old file is gone but the rename failed: copy the complete contents over.
    int16_t rc = pc::dos_system("copy c:\\autoexec.$$$ c:\\autoexec.bat > tmp");
    pc::dos_system("del tmp");
    if (rc != 0) return AUTOSTART_NOT_WRITTEN;  // the scratch file keeps them
    pc::dos_unlink(SCRATCH);
    return 0;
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
    change.autoexec_existed = exists(AUTOEXEC);
    change.backup_made = pc::dos_system("copy c:\\autoexec.bat c:\\autoexec.old > tmp") == 0;
    pc::dos_system("del tmp");
    change.rewrite_staged = false;
    if (change.answer == '1') {
        // Open once for appending now, so that a file that cannot take the line
        // is known before anything is written.
        pc::DosFile* f = pc::dos_fopen(AUTOEXEC, "a");
        if (!f) return AUTOSTART_NOT_WRITTEN;
        if (pc::dos_fclose(f) != 0) {
            cancel_autostart_change(change);
            return AUTOSTART_NOT_WRITTEN;
        }
        return 0;
    }
    if (change.previous == '3' || !change.autoexec_existed) return 0;  // nothing to take out
    // Rewriting from an older backup would bring back lines removed since.
    if (!change.backup_made) return AUTOSTART_NO_BACKUP;
    if (!write_without_autostart()) return AUTOSTART_NOT_WRITTEN;
    change.rewrite_staged = true;
    return 0;
}

void cancel_autostart_change(const AutostartChange& change) {
    if (change.rewrite_staged) pc::dos_unlink(SCRATCH);
    if (change.answer == '1' && !change.autoexec_existed) pc::dos_unlink(AUTOEXEC);
}

int16_t apply_autostart_change(const AutostartChange& change) {
    if (change.answer == '1') return append_autostart();
    if (change.rewrite_staged) return replace_autoexec();
    return 0;
}
