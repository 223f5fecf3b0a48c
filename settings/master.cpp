#include "settings/master.h"

#include <algorithm>
#include <cstring>

#include "pc/dos.h"
#include "runtime/files.h"
#include "runtime/message.h"
#include "settings/block_io.h"

MasterHeader g_master_header;
uint8_t* g_master_entries = nullptr;

namespace {

constexpr int16_t HEADER_BYTES_KEPT = 2;  // count and second byte
constexpr uint8_t MASTER_MAX_ENTRIES = 255;

uint16_t entries_size() { return uint16_t(MASTER_ENTRY_SIZE * g_master_header.count); }  // at most 10200

// Bytes in g_master_entries, as loaded.
uint16_t s_entries_loaded = 0;

int16_t open_or_create(const char* name) {
    if (pc::dos_access(name, 0) == 0) return open_file_checked(name, FILE_OPEN_FLAGS);
    int16_t h = create_file_checked(name);
    if (h < 0) return h;
    // The look fails on a drive error too, and the creation then opens the
    // file that is there without emptying it: only an empty file gets the
    // zero head, or its list would be lost at the next store.
    int32_t length = seek_file_checked(h, 0, pc::DOS_SEEK_END);
    if (length < 0) {
        close_file_checked(h);
        return -1;
    }
    if (length == 0) {
        static const uint8_t zero_header[MASTER_HEADER_SIZE] = {};
        if (seek_file_checked(h, 0, pc::DOS_SEEK_SET) >= 0) write_block(h, zero_header, MASTER_HEADER_SIZE);
    }
    return h;
}

// A load that fails keeps no block, so that the store after it writes nothing.
int16_t load(int16_t h, bool add_one) {
    free_block(g_master_entries);
    // A head shorter than the two bytes (a new file whose zero head was not
    // written) counts as empty rather than as whatever the last call left; a
    // head that could not be read (already reported) loads nothing.
    MasterHeader head{};
    if (seek_file_checked(h, 0, pc::DOS_SEEK_SET) < 0 ||
        !read_block(h, reinterpret_cast<uint8_t*>(&head), HEADER_BYTES_KEPT))
        return -1;
    if (add_one) {
        // The count is one byte: a 256th entry would wrap it to 0, and the next
        // store would cut every entry from the file. The full list is refused.
        if (head.count == MASTER_MAX_ENTRIES) {
            report_error(ERR_TOO_MANY);
            return -1;
        }
        head.count = uint8_t(head.count + 1);
    }
    g_master_header.count = head.count;
    g_master_header.second = head.second;
    s_entries_loaded = entries_size();
    g_master_entries = load_block(h, MASTER_HEADER_SIZE, s_entries_loaded);
    return g_master_entries ? 0 : -1;
}

int16_t store(int16_t h) {
    if (!g_master_entries) return -1;  // nothing loaded: nothing to write
    // A count lowered since the load cuts the list; one raised cannot have
    // more than the block holds: the file then ends with the loaded entries,
    // and the ones the count adds read as zeros at the next load.
    uint16_t size = std::min(entries_size(), s_entries_loaded);
    // Each step only after the one before it worked, so that a failure leaves
    // the file as it was rather than a mixture.
    if (seek_file_checked(h, 0, pc::DOS_SEEK_SET) >= 0 &&
        write_block(h, reinterpret_cast<const uint8_t*>(&g_master_header), HEADER_BYTES_KEPT) &&
        seek_file_checked(h, MASTER_HEADER_SIZE, pc::DOS_SEEK_SET) >= 0 && write_block(h, g_master_entries, size) &&
        set_length(h, MASTER_HEADER_SIZE + size))
        commit_file_checked(h);
    free_block(g_master_entries);
    return 0;
}

}  // namespace

int16_t master_file_io(char mode, const char* directory) {
    char name[MASTER_NAME_SIZE];
    size_t dir_len = strnlen(directory, MASTER_NAME_SIZE);
    if (dir_len + std::strlen(MASTER_FILE_NAME) >= size_t(MASTER_NAME_SIZE)) {
        // The name would not fit; cutting it would name another file.
        report_error(ERR_BAD_DIRECTORY);
        return -1;
    }
    std::memcpy(name, directory, dir_len);
    std::strcpy(name + dir_len, MASTER_FILE_NAME);

    int16_t h = open_or_create(name);
    if (h < 0) return -1;
    int16_t result = 0;
    auto m = static_cast<signed char>(mode);  // bytes 80h-FFh are below '0'
    if (m <= '1') result = load(h, m == '0');
    else if (m == '2') result = store(h);
    close_file_checked(h);
    return result;
}
