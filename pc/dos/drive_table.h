// The drive table, shared by the drive map (drives.cpp), name resolution
// (resolve.cpp) and the hardware errors of one operation (drive_call.cpp).
#pragma once
#include <sys/stat.h>

#include <string>
#include <vector>

#include "pc/dos/dos_detail.h"

namespace pc::detail {

constexpr int DRIVES = 26;

struct Drive {
    std::string folder;              // canonical host folder; empty = unmapped
    // That folder, opened when the drive was mapped, for listing where it may be
    // listed (else for lookups only), and what it was when opened. Every name is
    // resolved beneath it, never through the path; a resolution opens it again
    // (from itself) once its owner or rights have changed.
    DirRef root;
    struct stat root_seen {};
    std::vector<std::string> cwd;    // current directory, components as on the host
};

// Drive 0 is A; the index must be below DRIVES.
Drive& drive_at(int drive);
// 0 for A or a, -1 for what names no drive.
int drive_index(char letter);

inline bool same_folder(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What decides whether the folder may be listed when opened.
inline bool same_rights(const struct stat& a, const struct stat& b) {
    return a.st_mode == b.st_mode && a.st_uid == b.st_uid && a.st_gid == b.st_gid &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Is the drive's medium in: does its path name, without a link, the folder
// held since the mapping? `now` gets what the path names.
bool medium_in(const Drive& d, struct stat& now);

// A folder entry opened as a folder, never through a link. One that may be
// searched but not listed still leads on (its names are then not found).
DirRef open_dir(int at, const char* name);

// Power-on of the injected faults and the device header INT 24h is shown;
// reset_drives calls it.
void reset_drive_faults();

}  // namespace pc::detail
