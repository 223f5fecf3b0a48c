// The DOS run-time library as the system's code sees it: handle files, text
// streams, console, environment, date, hard errors and the command interpreter.
// Names carry a dos_ prefix so they never meet the host's libc.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "pc/memory.h"

namespace pc {

// errno of the run-time library, set by every failing call.
extern int dos_errno;
enum : int {
    DOS_ENOENT = 2,
    DOS_EMFILE = 4,
    DOS_EACCES = 5,
    DOS_EBADF = 6,
    DOS_ENOMEM = 8,
    DOS_EINVAL = 19,
    DOS_ENOSPC = 28,
    DOS_EEXIST = 35,
};

// Open flags and permissions of the run-time library.
constexpr uint16_t DOS_O_RDONLY = 0x0000;
constexpr uint16_t DOS_O_WRONLY = 0x0001;
constexpr uint16_t DOS_O_RDWR = 0x0002;
constexpr uint16_t DOS_O_APPEND = 0x0008;
constexpr uint16_t DOS_O_CREAT = 0x0100;
constexpr uint16_t DOS_O_TRUNC = 0x0200;
constexpr uint16_t DOS_O_EXCL = 0x0400;
constexpr uint16_t DOS_O_TEXT = 0x4000;
constexpr uint16_t DOS_O_BINARY = 0x8000;
constexpr uint16_t DOS_S_IWRITE = 0x0080;
constexpr uint16_t DOS_S_IREAD = 0x0100;

constexpr int16_t DOS_SEEK_SET = 0;
constexpr int16_t DOS_SEEK_CUR = 1;
constexpr int16_t DOS_SEEK_END = 2;

// Handle level. Failures return -1 and set dos_errno.
int16_t dos_open(const char* path, uint16_t oflag, uint16_t pmode = 0);
int16_t dos_creat(const char* path, uint16_t pmode);
int16_t dos_close(int16_t handle);
int16_t dos_read(int16_t handle, void* buf, uint16_t count);
int16_t dos_write(int16_t handle, const void* buf, uint16_t count);
int32_t dos_lseek(int16_t handle, int32_t offset, int16_t origin);
int16_t dos_chsize(int16_t handle, int32_t size);
// access(): mode 0 exists, 2 writable (not read-only), 4 readable, 6 both.
int16_t dos_access(const char* path, int16_t mode);
int16_t dos_unlink(const char* path);
// The new name must not exist and must be on the same drive.
int16_t dos_rename(const char* old_name, const char* new_name);
// The file `scratch` takes the place of `target` (same drive), which need not
// exist. On DOS this is delete and rename; here it is one atomic step, and the
// folder is committed after it, so a kill or power cut leaves the old file or
// the new one, never neither.
int16_t dos_replace(const char* scratch, const char* target);
// Whether dos_replace could put a new file in place of `target`, asked before
// anything is written: DOS_REPLACEABLE for a file that may be replaced or a name
// nothing holds yet (in a folder that takes new files), else what stands in the
// way. -1 with dos_errno when the drive could not tell. A DOS build knows only
// folders, devices and read-only files; a host adds what its files may be.
enum : int16_t {
    DOS_REPLACEABLE = 0,
    DOS_BLOCKED_FOLDER = 1,     // a directory
    DOS_BLOCKED_DEVICE = 2,     // no file: a device, a pipe, a socket
    DOS_BLOCKED_ASTRAY = 3,     // a link that leads out of the drive, nowhere (a loop) or to no file
    DOS_BLOCKED_READ_ONLY = 4,  // a read-only file
    DOS_BLOCKED_LOCKED = 5,     // a file the host keeps from any change (immutable, append only)
    DOS_BLOCKED_OWNER = 6,      // another user's file in a folder that lets only owners replace files
    DOS_BLOCKED_FOLDER_LOCKED = 7,  // its folder takes no new file
};
int16_t dos_replace_blocker(const char* target);
// 1 when two names reach one file (a link inside the drive leading from one to
// the other), so that replacing one replaces the other; 0 when not; -1 when the
// drive fails.
int16_t dos_same_file(const char* a, const char* b);
int16_t dos_mkdir(const char* path);
// INT 21h AH = 68h: what was written through the handle reaches the disk.
int16_t dos_commit(int16_t handle);

// Buffered streams, modes "r", "w", "a" (text: CR LF on disk, LF in the program,
// Ctrl+Z ends a text file for reading), with "b" for binary and "+" for update.
struct DosFile;
constexpr int DOS_EOF = -1;
DosFile* dos_fopen(const char* path, const char* mode);
int dos_fclose(DosFile* f);
int dos_fgetc(DosFile* f);
char* dos_fgets(char* buf, int size, DosFile* f);
int dos_fputc(int c, DosFile* f);
int dos_fputs(const char* s, DosFile* f);
int dos_fprintf(DosFile* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int dos_vfprintf(DosFile* f, const char* fmt, va_list ap);
int dos_fflush(DosFile* f);
// Non-zero once a read or write of the stream has failed (not at a plain end of file).
int dos_ferror(DosFile* f);

// Console (the standard output of the program and DOS functions 06h/08h).
int dos_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// INT 21h AH = 08h: one character, no echo; Ctrl+C / Ctrl+Break raise INT 23h.
uint8_t dos_getch();
// INT 21h AH = 06h with DL = c: direct console output.
void dos_direct_out(uint8_t c);

// The program's own DOS environment.
const char* dos_getenv(const char* name);
// The name in the current directory, then along PATH; the full DOS name of the
// first match (in a static buffer), or nullptr.
const char* dos_searchpath(const char* name);

struct DosDate {
    int16_t year;
    int8_t day;
    int8_t month;
};
void dos_getdate(DosDate* d);

// Hard errors (INT 24h). The handler gets the device error word (AX at the
// interrupt), the DOS error code (DI) and the device header; it answers with
// dos_hardresume(1 = retry, 3 = fail) before it returns.
using HardErrorHandler = void (*)(uint16_t device_error, uint16_t error_code, FarAddr device_header);
void dos_harderr(HardErrorHandler handler);
void dos_hardresume(int16_t answer);
// Inside the handler: how often the DOS call that failed has already been retried
// into a critical error (0 at its first; 0 too for INT 24h entered outside a call).
int16_t dos_harderr_retries();

// The command interpreter: cls, copy SRC DST, del FILE, with "> file" redirection.
// Returns 0 on success, non-zero (and dos_errno) when the command failed or is unknown.
int16_t dos_system(const char* command);

// Ends the program (INT 21h AH = 4Ch).
[[noreturn]] void dos_exit(int code);

}  // namespace pc
