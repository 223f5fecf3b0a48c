// The auto-start line zeb in C:\AUTOEXEC.BAT: backup, addition and removal.
// The change is prepared first and carried out only after ZEB.ENV is written,
// so that a file that cannot be written leaves both files as they were.
#pragma once
#include <cstdint>

struct AutostartChange {
    char answer = '1';            // the new auto-start code
    char previous = '3';          // the code ZEB.ENV held, "3" for none
    bool autoexec_existed = false;
    bool backup_made = false;     // C:\AUTOEXEC.OLD is a copy of this run's C:\AUTOEXEC.BAT
    bool rewrite_staged = false;  // the new contents wait complete in the scratch file
};

inline constexpr int16_t AUTOSTART_NO_BACKUP = -1;    // zeb cannot be removed safely
inline constexpr int16_t AUTOSTART_NOT_WRITTEN = -2;  // C:\AUTOEXEC.BAT cannot be written

// Makes the backup and everything the change needs that can still be undone.
// 0, or one of the codes above (the preparation is then undone).
int16_t prepare_autostart_change(AutostartChange& change);
// Takes a prepared change back.
void cancel_autostart_change(const AutostartChange& change);
// Changes C:\AUTOEXEC.BAT. 0, or AUTOSTART_NOT_WRITTEN.
int16_t apply_autostart_change(const AutostartChange& change);

// True for a whole line "zeb\n" in any letter case.
bool is_autostart_line(const char* line);
