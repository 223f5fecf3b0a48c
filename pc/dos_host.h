// The host side of DOS: what the machine profile (and a test) sets up after
// reset_machine and before the program runs. The system's code never sees this.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// Drives. After reset_machine drive C is the host's current folder, the current
// drive is C and every current directory is the root.
// Maps a letter (A-Z, either case) to an existing host folder; false, and nothing
// changed, when the folder does not exist or the letter is not a drive letter.
bool dos_map_drive(char letter, const std::string& host_folder);
void dos_unmap_drive(char letter);

// Current drive and directory, as DOS names: "D:\CARDS", "D:" (root of D) or
// "\WORK" (on the current drive). false, and nothing changed, when the drive is
// unmapped or the directory does not exist.
bool dos_set_current_dir(const std::string& dos_path);
// "C:\" or "C:\DIR\SUB" as the names are stored on the host.
std::string dos_current_dir();

// The host file or folder a DOS name stands for, whether it exists or not
// (a name to be created comes back in upper case). Empty when the name cannot be
// resolved: unmapped drive, missing folder on the way, bad characters.
std::string dos_host_path(const std::string& dos_name);

// A host that keeps the drives' files elsewhere as well (the browser page: its
// own storage behind emscripten's file system) hears of each change, once it is
// on the host's disk and before the DOS call returns, and is asked to bring in
// what others stored before a call looks names up. Folders and files come as
// host descriptors: a folder with an entry name, or an open file. A change
// gives 0 when it is kept, else an errno that fails the DOS call as that host
// failure would (ENOSPC a full disk, EIO a critical error); the file keeps what
// was kept before. A handle that changed nothing is never reported.
enum class MirrorEvent : uint8_t {
    Refresh,  // before a call that looks names up; the result is not used
    Written,  // a file changed through a handle, at its commit or close: a = the file
    Removed,  // a = folder, name = the entry deleted
    Renamed,  // a/name moved to b/name2 (over what stood there)
    Folder,   // a/name is a new folder
};
using DriveMirror = int (*)(MirrorEvent event, int a, const char* name, int b, const char* name2);
// nullptr: none (the Linux hosts). Kept across power-ons, like the host it belongs to.
void dos_set_mirror(DriveMirror mirror);

// The program's own environment (names are kept in upper case, as COMMAND.COM does).
void dos_clear_environment();
void dos_set_environment(const std::string& name, const std::string& value);

// The DOS date: the host's local date unless a fixed one is set.
void dos_set_fixed_date(int16_t year, int8_t month, int8_t day);
void dos_use_host_date();

// Injected drive faults. Every DOS file call on a drive (open, create, close,
// read, write, seek, set length, delete, ...) counts as one operation, each retry
// too. Counting from its injection, a fault lets `after` operations pass and then
// hits the next `count` (count < 0: every one from then on) where it applies: write-protected hits
// the calls that change the disk; not ready, sector not found and general failure
// hit every call; disk full makes writes and growing set-lengths store nothing
// (ENOSPC, no critical error); power off ends the process at once with SIGKILL,
// before the operation reaches the disk, as a kill or a power cut would. The
// others enter INT 24h like a real drive.
enum class DosFaultKind : uint8_t { WriteProtected, NotReady, SectorNotFound, GeneralFailure, DiskFull, PowerOff };
struct DosFault {
    char drive = 'C';
    DosFaultKind kind = DosFaultKind::GeneralFailure;
    uint32_t after = 0;
    int32_t count = -1;
};
void dos_inject_fault(const DosFault& fault);
// Removes the faults of one drive, or of all drives with 0.
void dos_clear_faults(char drive = 0);
// Operations counted on a drive since reset_machine.
uint32_t dos_operation_count(char drive);
// "write-protected", "not-ready", "sector-not-found", "general-failure", "disk-full",
// "power-off".
std::optional<DosFaultKind> dos_fault_kind_from_name(const std::string& name);
// Those names, comma-separated, for messages.
std::string dos_fault_kind_names();

}  // namespace pc
