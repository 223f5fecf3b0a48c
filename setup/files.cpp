#include "setup/files.h"

#include "pc/dos.h"

// A look that fails on a drive error may have missed the file: it counts as
// there, so that nothing is done in the belief that it is not.
bool file_exists(const char* name) { return pc::dos_access(name, 0) == 0 || pc::dos_errno != pc::DOS_ENOENT; }

int16_t known_blocker(int16_t verdict) { return verdict < 0 ? int16_t(0) : verdict; }

bool holds_no_file(int16_t verdict) {
    return verdict == pc::DOS_BLOCKED_FOLDER || verdict == pc::DOS_BLOCKED_DEVICE || verdict == pc::DOS_BLOCKED_ASTRAY;
}
