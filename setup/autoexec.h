// The auto-start line zeb in C:\AUTOEXEC.BAT: backup, addition and removal.
// The new C:\AUTOEXEC.BAT is prepared whole in a scratch file, and only takes
// the old one's place after ZEB.ENV is written.
#pragma once
#include <cstdint>

struct AutostartChange {
    char answer = '1';       // the new auto-start code
    char previous = '3';     // the code ZEB.ENV held, "3" for none
    bool backup_made = false;  // C:\AUTOEXEC.OLD is a copy of this run's C:\AUTOEXEC.BAT
    bool staged = false;       // the new contents wait in the scratch file
};

inline constexpr int16_t AUTOSTART_NO_BACKUP = -1;    // zeb cannot be removed safely
inline constexpr int16_t AUTOSTART_NOT_WRITTEN = -2;  // C:\AUTOEXEC.BAT cannot be written

// Makes the backup and the new contents. 0, or one of the codes above (with
// nothing left behind but the backup).
int16_t prepare_autostart_change(AutostartChange& change);
// Drops a prepared change.
void cancel_autostart_change(const AutostartChange& change);
// The prepared contents replace C:\AUTOEXEC.BAT. 0, or AUTOSTART_NOT_WRITTEN.
int16_t apply_autostart_change(const AutostartChange& change);

// True for a whole line "zeb\n" in any letter case.
bool is_autostart_line(const char* line);
