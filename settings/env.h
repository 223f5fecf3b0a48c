// ZEB.DEF, the environment file: the 92-byte record at offset 0 and a table of
// 106-byte entries at offset 256.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int16_t ENV_RECORD_SIZE = 92;
constexpr int16_t ENV_TABLE_ENTRY_SIZE = 106;
constexpr int16_t ENV_TABLE_OFFSET = 256;
constexpr uint16_t ENV_TABLE_DEFAULT_COUNT = 24;
constexpr int16_t ENV_DIRECTORY_SIZE = 48;
constexpr int16_t LIBRARY_PATH_SIZE = 52;  // what get_library_path's caller provides
constexpr const char* ENV_FILE_NAME = "ZEB.DEF";

struct EnvRecord {
    uint8_t library_drive;                  // "C"
    uint8_t work_drive;                     // "C"
    uint8_t directory[ENV_DIRECTORY_SIZE];  // NUL-terminated, "ZEBDATA"
    int16_t year;                           // two digits, stamped by each read
    int16_t month;
    int16_t day;
    uint16_t table_count;
    uint8_t reserved[34];                   // carried unchanged
};
static_assert(sizeof(EnvRecord) == ENV_RECORD_SIZE);
static_assert(offsetof(EnvRecord, directory) == 2 && offsetof(EnvRecord, year) == 50 &&
              offsetof(EnvRecord, month) == 52 && offsetof(EnvRecord, day) == 54 &&
              offsetof(EnvRecord, table_count) == 56 && offsetof(EnvRecord, reserved) == 58);

extern EnvRecord g_env_record;
// Handle of ZEB.DEF from a successful read until the write that closes it; -1 otherwise.
extern int16_t g_env_handle;
// The loaded table (table_count entries), from a load until the store.
extern uint8_t* g_env_table;

// 'r': find (or create) ZEB.DEF, read the record, stamp today's date; the file
// stays open. 'w': write the record back and close. Returns 0 or -1.
int16_t env_file_io(char mode);
// '0': table_count = 24, then as '1'. '1': load the table. '2': store it, free
// it, set the file length. Returns 0 or -1.
int16_t env_table_io(char mode);
// "d:directory\" of the card libraries into out (LIBRARY_PATH_SIZE bytes);
// 0, or -1 with out empty.
int16_t get_library_path(char* out);
