#include "setup/files.h"

#include <string>

#include "pc/dos.h"

bool file_exists(const char* name) { return pc::dos_access(name, 0) == 0; }

bool replace_file(const char* scratch, const char* target) {
    if (file_exists(target) && pc::dos_unlink(target) != 0) return false;
    if (pc::dos_rename(scratch, target) == 0) return true;
    // The old file is gone but the rename failed: copy the contents over instead.
    std::string copy = std::string("copy ") + scratch + " " + target + " > tmp";
    bool copied = pc::dos_system(copy.c_str()) == 0;
    pc::dos_system("del tmp");
    if (copied) pc::dos_unlink(scratch);
    return copied;
}
