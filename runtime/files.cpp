/*
 * Wraps the DOS file calls so that the user has already seen a message when a caller gets a
 * negative result. Results of zero or more pass through, except that close and commit turn them
 * into 0. Where the cause matters, pc::dos_errno picks the message and the choice between -1 and
 * -2.
 */
#include "runtime/files.h"

#include "pc/dos.h"
#include "runtime/message.h"

namespace {

// Reads the dos_errno left by the failed open, so no other DOS call may come between the two.
int16_t open_failed() {
    if (pc::dos_errno == pc::DOS_ENOENT || pc::dos_errno == pc::DOS_EACCES) {
        report_error(ERR_NOT_FOUND);
        return -1;
    }
    report_error(pc::dos_errno == pc::DOS_EMFILE ? ERR_SYSTEM : ERR_DRIVE);
    return -2;
}

}  // namespace

int16_t create_file_checked(const char* name) {
    int16_t h = pc::dos_open(name, FILE_CREATE_FLAGS, pc::DOS_S_IREAD | pc::DOS_S_IWRITE);
    if (h >= 0) return h;
    // Unlike an open, a lack of handles is a drive error here.
    if (pc::dos_errno == pc::DOS_EMFILE) pc::dos_errno = pc::DOS_EINVAL;
    return open_failed();
}

int16_t open_file_checked(const char* name, uint16_t flags) {
    int16_t h = pc::dos_open(name, flags);
    return h >= 0 ? h : open_failed();
}

int16_t close_file_checked(int16_t handle) {
    if (pc::dos_close(handle) >= 0) return 0;
    report_error(ERR_DRIVE);
    return -1;
}

int16_t commit_file_checked(int16_t handle) {
    if (pc::dos_commit(handle) >= 0) return 0;
    report_error(ERR_DRIVE);
    return -1;
}

int16_t read_file_checked(int16_t handle, void* buf, uint16_t count) {
    int16_t n = pc::dos_read(handle, buf, count);
    if (n >= 0) return n;
    report_error(ERR_DRIVE);
    return -1;
}

// A short write is not an error here: it returns the smaller count without a message, so a caller
// that needs all the bytes must compare it with count.
int16_t write_file_checked(int16_t handle, const void* buf, uint16_t count) {
    int16_t n = pc::dos_write(handle, buf, count);
    if (n >= 0) return n;
    if (pc::dos_errno == pc::DOS_ENOSPC) {
        report_error(ERR_DISK_FULL);
        return -1;
    }
    report_error(ERR_DRIVE);
    return -2;
}

int32_t seek_file_checked(int16_t handle, int32_t offset, int16_t origin) {
    int32_t pos = pc::dos_lseek(handle, offset, origin);
    if (pos >= 0) return pos;
    if (pc::dos_errno == pc::DOS_EBADF) {
        report_error(ERR_DRIVE);
        return -1;
    }
    report_error(ERR_SYSTEM);
    return -2;
}
