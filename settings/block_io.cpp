/*
 * Moves blocks between files and memory piece by piece, and allocates and frees far-heap buffers
 * for whole loads. read_block and write_block start at the current file position, so the caller
 * seeks first; load_block seeks itself, then fills its buffer through read_block. Failures come
 * back as false or null.
 */
#include "settings/block_io.h"

#include <cstring>

#include "pc/dos.h"
#include "pc/farheap.h"
#include "runtime/files.h"
#include "runtime/message.h"

namespace {
constexpr uint32_t PIECE = 0x4000;
}

bool read_block(int16_t handle, uint8_t* buf, uint32_t size) {
    for (uint32_t done = 0; done < size;) {
        // 40000 bytes go as 16384, 16384 and 7232.
        uint16_t n = uint16_t(size - done < PIECE ? size - done : PIECE);
        int16_t got = read_file_checked(handle, buf + done, n);
        if (got < 0) return false;
        // The result is still true, so a caller cannot tell a short file from a full read.
        if (got < n) break;  // end of the file
        done += n;
    }
    return true;
}

bool write_block(int16_t handle, const uint8_t* buf, uint32_t size) {
    for (uint32_t done = 0; done < size;) {
        uint16_t n = uint16_t(size - done < PIECE ? size - done : PIECE);
        int16_t put = write_file_checked(handle, buf + done, n);
        if (put < 0) return false;
        if (put < n) {
            report_error(ERR_DISK_FULL);
            return false;
        }
        done += n;
    }
    return true;
}

bool set_length(int16_t handle, int32_t size) {
    if (pc::dos_chsize(handle, size) == 0) return true;
    report_error(pc::dos_errno == pc::DOS_ENOSPC ? ERR_DISK_FULL : ERR_DRIVE);
    return false;
}

uint8_t* load_block(int16_t handle, int32_t offset, uint32_t size) {
    auto* block = static_cast<uint8_t*>(pc::farmalloc(size));
    if (!block) {
        report_error(ERR_NO_MEMORY);
        return nullptr;
    }
    std::memset(block, 0, size);
    // free_block takes the pointer by reference and nulls it, so the return below then gives null.
    if (seek_file_checked(handle, offset, pc::DOS_SEEK_SET) < 0 || !read_block(handle, block, size))
        free_block(block);
    return block;
}

void free_block(uint8_t*& block) {
    if (block) pc::farfree(block);
    block = nullptr;
}
