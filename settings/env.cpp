#include "settings/env.h"

#include <algorithm>
#include <cstring>

#include "pc/dos.h"
#include "runtime/files.h"
#include "runtime/message.h"
#include "settings/block_io.h"

EnvRecord g_env_record;
int16_t g_env_handle = -1;
uint8_t* g_env_table = nullptr;

namespace {

void set_defaults(EnvRecord& r) {
    std::memset(&r, 0, sizeof r);
    r.library_drive = 'C';
    r.work_drive = 'C';
    std::memcpy(r.directory, "ZEBDATA", 8);
}

// Sized in 32 bits: a count above 618 would wrap 16 bits and cut the table
// on the next store.
uint32_t table_size() { return uint32_t(ENV_TABLE_ENTRY_SIZE) * g_env_record.table_count; }

int16_t read_record() {
    // A read before the last one was written back: give its handle back first.
    if (g_env_handle >= 0) close_file_checked(g_env_handle);
    g_env_handle = -1;
    const char* found = pc::dos_searchpath(ENV_FILE_NAME);
    // Found nowhere: a new one in the current directory.
    int16_t h = found ? open_file_checked(found, FILE_OPEN_FLAGS) : create_file_checked(ENV_FILE_NAME);
    if (!found) set_defaults(g_env_record);
    if (h < 0) return -1;
    // Only an empty file gets the defaults: the creation opens a file that is
    // there after all (the search fails on a drive error too) without emptying
    // it, and its record must not be overwritten. An empty one, new or left by
    // a drive that failed right after the creation, would read as zeros.
    int32_t length = seek_file_checked(h, 0, pc::DOS_SEEK_END);
    if (length == 0) {
        EnvRecord defaults;
        set_defaults(defaults);
        if (seek_file_checked(h, 0, pc::DOS_SEEK_SET) < 0 ||
            !write_block(h, reinterpret_cast<const uint8_t*>(&defaults), ENV_RECORD_SIZE) ||
            commit_file_checked(h) < 0) {
            close_file_checked(h);
            if (!found) pc::dos_unlink(ENV_FILE_NAME);  // leave no empty file of ours behind
            return -1;
        }
    }
    // A failed read changes nothing and leaves the file closed, so that the
    // write ending the dialog cannot put what memory held over the record.
    EnvRecord record = g_env_record;
    if (length < 0 || seek_file_checked(h, 0, pc::DOS_SEEK_SET) < 0 ||
        !read_block(h, reinterpret_cast<uint8_t*>(&record), ENV_RECORD_SIZE)) {
        close_file_checked(h);
        return -1;
    }
    g_env_record = record;
    g_env_handle = h;
    pc::DosDate today;
    pc::dos_getdate(&today);
    g_env_record.year = int16_t(today.year % 100);
    g_env_record.month = today.month;
    g_env_record.day = today.day;
    return 0;
}

int16_t write_record() {
    // ZEB.DEF could not be opened (or read): nothing is stored. The read's own
    // box told the user at the start; the result tells the caller.
    if (g_env_handle < 0) return -1;
    bool stored = seek_file_checked(g_env_handle, 0, pc::DOS_SEEK_SET) >= 0 &&
                  write_block(g_env_handle, reinterpret_cast<const uint8_t*>(&g_env_record), ENV_RECORD_SIZE) &&
                  commit_file_checked(g_env_handle) >= 0;  // on the disk before the dialog says it is kept
    bool closed = close_file_checked(g_env_handle) >= 0;
    g_env_handle = -1;
    return stored && closed ? 0 : -1;
}

// Bytes in g_env_table, as loaded.
uint32_t s_table_loaded = 0;

// A load that fails keeps no block, so that the store after it writes nothing.
int16_t load_table() {
    free_block(g_env_table);
    s_table_loaded = table_size();
    g_env_table = load_block(g_env_handle, ENV_TABLE_OFFSET, s_table_loaded);
    return g_env_table ? 0 : -1;
}

int16_t store_table() {
    if (!g_env_table) return -1;  // nothing loaded: nothing to write
    // A count lowered since the load cuts the table; one raised cannot have
    // more than the block holds: the file then ends with the loaded entries,
    // and the ones the count adds read as zeros at the next load.
    uint32_t size = std::min(table_size(), s_table_loaded);
    // Each step only after the one before it worked, so that a failure leaves
    // the old table on disk rather than a mixture.
    bool stored = seek_file_checked(g_env_handle, ENV_TABLE_OFFSET, pc::DOS_SEEK_SET) >= 0 &&
                  write_block(g_env_handle, g_env_table, size) &&
                  set_length(g_env_handle, int32_t(ENV_TABLE_OFFSET + size)) && commit_file_checked(g_env_handle) >= 0;
    free_block(g_env_table);
    return stored ? 0 : -1;
}

}  // namespace

int16_t env_file_io(char mode) {
    switch (mode) {
    case 'r': return read_record();
    case 'w': return write_record();
    default: return -1;
    }
}

int16_t env_table_io(char mode) {
    if (g_env_handle < 0 && (mode == '0' || mode == '1' || mode == '2')) return -1;  // ZEB.DEF is not open
    switch (mode) {
    case '0': {
        // A fresh table that could not be loaded leaves the count to the table on disk.
        uint16_t count = g_env_record.table_count;
        g_env_record.table_count = ENV_TABLE_DEFAULT_COUNT;
        if (load_table() == 0) return 0;
        g_env_record.table_count = count;
        return -1;
    }
    case '1': return load_table();
    case '2': return store_table();
    default: return -1;
    }
}

int16_t get_library_path(char* out) {
    out[0] = '\0';
    if (env_file_io('r') == -1) return -1;
    // A damaged record may lack the zero: the name is cut at the field's end
    // (which still fits the caller's buffer) and the damage is shown.
    size_t len = strnlen(reinterpret_cast<const char*>(g_env_record.directory), ENV_DIRECTORY_SIZE);
    if (len == size_t(ENV_DIRECTORY_SIZE)) report_error(ERR_BAD_DIRECTORY);
    out[0] = char(g_env_record.library_drive);
    out[1] = ':';
    std::memcpy(out + 2, g_env_record.directory, len);
    size_t n = 2 + len;
    if (out[n - 1] != '\\') out[n++] = '\\';
    out[n] = '\0';
    env_file_io('w');
    return 0;
}
