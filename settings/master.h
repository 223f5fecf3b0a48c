// CMASTER.DEF in the card-library directory: a 16-byte head and 40-byte entries.
#pragma once
#include <cstdint>

constexpr int16_t MASTER_HEADER_SIZE = 16;
constexpr int16_t MASTER_ENTRY_SIZE = 40;
constexpr int16_t MASTER_NAME_SIZE = 80;
constexpr const char* MASTER_FILE_NAME = "CMASTER.DEF";

struct MasterHeader {
    uint8_t count;
    uint8_t second;         // loaded and stored with the count, not interpreted
    uint8_t reserved[14];   // zero in a new file; never read or written afterwards
};
static_assert(sizeof(MasterHeader) == MASTER_HEADER_SIZE);

// Only count and second are loaded and stored.
extern MasterHeader g_master_header;
extern uint8_t* g_master_entries;

// mode '0': load with one more, empty entry; '1' (or any signed character below
// '0'): load; '2': store, free, cut the file; above '2': only open (or create) and
// close. directory ends with "\" or is empty. Returns 0, or -1.
int16_t master_file_io(char mode, const char* directory);
