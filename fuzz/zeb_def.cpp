// ZEB.DEF of any size and bytes, through a whole run of the environment file:
// read the record, load the table (as it is, or fresh with 24 entries), change
// it, store it, write the record, and then get_library_path. Every byte ends up
// where the format puts it: the record as read (with today's date), bytes 92-255
// as the file held them, the table as changed, the length exactly the table's
// end. A table too big for the heap shows a box and loses nothing. No handle and
// no far-heap block outlives the run. With a drive fault a table that loads is
// still what the file holds, a table that does not load leaves the file from
// byte 92 on as it was, and the last two hold.
#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/farheap.h"
#include "runtime/files.h"
#include "settings/settings.h"

namespace {

constexpr int16_t YEAR = 2026, MONTH = 3, DAY = 7;

std::string default_record() {
    EnvRecord r{};
    r.library_drive = 'C';
    r.work_drive = 'C';
    std::memcpy(r.directory, "ZEBDATA", 8);
    return fuzz::bytes_of(&r, sizeof r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string drive;
    static uint32_t heap_free = 0;
    static int16_t free_handle = [] {
        fuzz::boot_text_screen();
        fuzz::answer_with(pc::Key::Enter);
        drive = fuzz::fresh_folder("c");
        if (!pc::dos_map_drive('C', drive)) fuzz::fail("drive C cannot be mapped");
        pc::dos_set_fixed_date(YEAR, MONTH, DAY);
        heap_free = pc::farcoreleft();
        return fuzz::first_free_handle();
    }();
    if (size < 3) return -1;
    FuzzedDataProvider in(data, size);
    const uint8_t how = in.ConsumeIntegral<uint8_t>();
    const bool fresh_table = how & 1, faulty = how & 2;
    const uint8_t poke_at = in.ConsumeIntegral<uint8_t>(), poke = in.ConsumeIntegral<uint8_t>();
    const std::string given = in.ConsumeRemainingBytesAsString();
    fuzz::write_file(drive + "/ZEB.DEF", given);
    fuzz::answer_with(pc::Key::Enter);
    std::memset(&g_env_record, 0, sizeof g_env_record);  // as a program starts
    if (faulty) {
        pc::DosFault f;
        f.kind = pc::DosFaultKind(poke % 5);
        f.after = poke_at % 12;
        f.count = 1 + (poke & 1);
        pc::dos_inject_fault(f);
    }

    // The record. An empty file is given the default record first.
    FUZZ_CHECK(env_file_io('r') == 0 || faulty, "ZEB.DEF does not open");
    const std::string file = given.empty() ? default_record() : given;
    std::string record = fuzz::slice(file, 0, ENV_RECORD_SIZE);
    EnvRecord expect;
    std::memcpy(&expect, record.data(), sizeof expect);
    expect.year = YEAR % 100;
    expect.month = MONTH;
    expect.day = DAY;
    if (!faulty)
        FUZZ_CHECK(std::memcmp(&expect, &g_env_record, sizeof expect) == 0, "the record is not what the %zu-byte file holds (drive %02X, count %u)", file.size(), g_env_record.library_drive, g_env_record.table_count);

    // The table.
    int16_t loaded = env_table_io(fresh_table ? '0' : '1');
    uint32_t table_size = uint32_t(ENV_TABLE_ENTRY_SIZE) * g_env_record.table_count;
    std::string table;
    if (loaded == 0) {
        FUZZ_CHECK(g_env_table, "a loaded table without its block");
        table = fuzz::bytes_of(g_env_table, table_size);
        FUZZ_CHECK(table == fuzz::slice(file, ENV_TABLE_OFFSET, table_size), "the table is not what the file holds");
        if (table_size) {
            g_env_table[(poke_at * 131u) % table_size] ^= uint8_t(poke | 1);  // an edit
            table = fuzz::bytes_of(g_env_table, table_size);
        }
        env_table_io('2');
        FUZZ_CHECK(!g_env_table, "the stored table was not freed");
    } else {
        FUZZ_CHECK(!g_env_table, "a failed load left a block");
    }
    std::string written_record = fuzz::bytes_of(&g_env_record, sizeof g_env_record);
    env_file_io('w');
    FUZZ_CHECK(g_env_handle == -1, "ZEB.DEF stays open after the write");
    pc::dos_clear_faults();

    if (!faulty) {
        std::string disk = fuzz::read_file(drive + "/ZEB.DEF");
        std::string want = written_record;
        if (loaded == 0) {
            want += fuzz::slice(file, ENV_RECORD_SIZE, ENV_TABLE_OFFSET - ENV_RECORD_SIZE);
            want += table;
        } else if (file.size() > size_t(ENV_RECORD_SIZE)) {
            want += file.substr(ENV_RECORD_SIZE);  // nothing loaded: the rest as it was
        }
        FUZZ_CHECK(disk.size() == want.size(), "ZEB.DEF is %zu bytes, %zu expected", disk.size(), want.size());
        FUZZ_CHECK(disk == want, "ZEB.DEF does not hold what was written");

        // The library path of that record fits its buffer and ends in a backslash;
        // reading it writes back the same bytes.
        char path[LIBRARY_PATH_SIZE + 8];
        std::memset(path, 0x55, sizeof path);
        FUZZ_CHECK(get_library_path(path) == 0, "no library path");
        // The drive byte may be anything a damaged record holds, a NUL too.
        size_t len = 2 + strnlen(path + 2, sizeof path - 2);
        FUZZ_CHECK(len < size_t(LIBRARY_PATH_SIZE), "library path of %zu bytes overruns its buffer", len);
        FUZZ_CHECK(path[1] == ':' && path[len - 1] == '\\', "library path %.*s", int(len), path);
        FUZZ_CHECK(fuzz::read_file(drive + "/ZEB.DEF") == disk, "reading the library path changed ZEB.DEF");
    } else {
        if (loaded != 0 && file.size() > size_t(ENV_RECORD_SIZE))
            FUZZ_CHECK(fuzz::read_file(drive + "/ZEB.DEF").substr(ENV_RECORD_SIZE) == file.substr(ENV_RECORD_SIZE),
                       "a table that did not load changed ZEB.DEF");
        if (g_env_handle >= 0) {
            close_file_checked(g_env_handle);
            g_env_handle = -1;
        }
    }
    FUZZ_CHECK(fuzz::first_free_handle() == free_handle, "a handle was left open");
    FUZZ_CHECK(pc::farcoreleft() == heap_free, "%u far-heap bytes were not given back", heap_free - pc::farcoreleft());
    return 0;
}
