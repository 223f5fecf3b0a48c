// The auto-start line zeb in C:\AUTOEXEC.BAT: what the file and its backup
// C:\AUTOEXEC.OLD become when the auto-start answer changes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "setup/transaction.h"

// The file with the line zeb added after the last line DOS reads (before the
// first Ctrl+Z; a line end of its own after a last line that has none). Every
// byte of the file stays as it was.
std::string with_autostart(const std::string& bat);
// The file without the zeb lines DOS reads, every other byte kept, each line's
// own line end included. Only a whole line zeb (any letter case) goes.
std::string without_autostart(const std::string& bat);
// True for a whole line "zeb\n" in any letter case.
bool is_autostart_line(const std::string& line);

// Adds to `files` the backup and the new C:\AUTOEXEC.BAT that a change of the
// auto-start answer from `previous` ("3": none recorded) to `answer` needs.
// 0, or -1 when C:\AUTOEXEC.BAT is there but cannot be read (`stop` says what
// to show).
int16_t plan_autostart_change(char answer, char previous, std::vector<Replacement>& files, Stop& stop);
