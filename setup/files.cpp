#include "setup/files.h"

#include <string>

#include "pc/dos.h"

// A look that fails on a drive error may have missed the file: it counts as
// there, so that nothing is done in the belief that it is not.
bool file_exists(const char* name) { return pc::dos_access(name, 0) == 0 || pc::dos_errno != pc::DOS_ENOENT; }

bool replace_file(const char* scratch, const char* target) {
    if (file_exists(target) && pc::dos_unlink(target) != 0) return false;
    if (pc::dos_rename(scratch, target) == 0) return true;
    // The old file is gone but the rename failed: copy the contents over instead.
    std::string copy = std::string("copy ") + scratch + " " + target + " > tmp";
    bool copied = pc::dos_system(copy.c_str()) == 0;
    remove_tmp();
    if (copied) pc::dos_unlink(scratch);
    return copied;
}

void remove_tmp() {
    // One more try when the command failed: a drive error must not leave it behind.
    if (pc::dos_system("del tmp") != 0 && file_exists("tmp")) pc::dos_unlink("tmp");
}
