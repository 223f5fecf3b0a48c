// CMASTER.DEF of any size and bytes (or missing), with any mode character:
// what a load gives is what the file holds, a store after it puts back the two
// header bytes and the entries as changed and keeps bytes 2-15, and a call that
// loads or stores nothing leaves the file as it was. Directories of any bytes
// never overrun the name. No handle and no far-heap block outlives a call.
#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "pc/farheap.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string drive;
    static uint32_t heap_free = 0;
    static int16_t free_handle = [] {
        fuzz::boot_text_screen();
        drive = fuzz::fresh_folder("c");
        if (!pc::dos_map_drive('C', drive)) fuzz::fail("drive C cannot be mapped");
        heap_free = pc::farcoreleft();
        return fuzz::first_free_handle();
    }();
    if (size < 3) return -1;
    FuzzedDataProvider in(data, size);
    const uint8_t how = in.ConsumeIntegral<uint8_t>();
    const char mode = char(in.ConsumeIntegral<uint8_t>());
    const uint8_t poke = in.ConsumeIntegral<uint8_t>();
    const bool missing = how & 1, odd_directory = how & 2;
    std::string directory = odd_directory ? in.ConsumeRandomLengthString(100) : (how & 4 ? "C:\\" : "");
    directory = directory.substr(0, directory.find('\0'));
    const std::string given = in.ConsumeRemainingBytesAsString();
    const std::string path = drive + "/CMASTER.DEF";
    // Stores under odd directory names leave files of their own in the root.
    fuzz::empty_folder(drive);
    if (!missing) fuzz::write_file(path, given);
    const std::string file = missing ? std::string(MASTER_HEADER_SIZE, '\0') : given;
    fuzz::answer_with(pc::Key::Enter);
    g_master_entries = nullptr;

    const auto m = static_cast<signed char>(mode);
    int16_t r = master_file_io(mode, directory.c_str());
    if (odd_directory) {
        // Wherever that names, the entries of a load go back with the next store.
        if (g_master_entries) master_file_io('2', directory.c_str());
    } else if (m == '0' && uint8_t(fuzz::slice(file, 0, 1)[0]) == 255) {
        // A full list takes no further entry, and the file keeps all of it.
        FUZZ_CHECK(r == -1 && !g_master_entries, "a 256th entry was added");
        FUZZ_CHECK(fuzz::read_file(path) == file, "a refused entry changed CMASTER.DEF");
    } else if (m <= '1') {
        FUZZ_CHECK(r == 0 && g_master_entries, "CMASTER.DEF did not load");
        uint8_t count = uint8_t(uint8_t(fuzz::slice(file, 0, 1)[0]) + (m == '0'));
        FUZZ_CHECK(g_master_header.count == count && g_master_header.second == uint8_t(fuzz::slice(file, 1, 1)[0]),
                   "the header is not what the file holds");
        size_t n = size_t(MASTER_ENTRY_SIZE) * count;
        std::string entries = fuzz::bytes_of(g_master_entries, n);
        FUZZ_CHECK(entries == fuzz::slice(file, MASTER_HEADER_SIZE, n), "the entries are not what the file holds");
        if (n) g_master_entries[(poke * 37u) % n] ^= uint8_t(poke | 1);
        g_master_header.second = poke;
        entries = fuzz::bytes_of(g_master_entries, n);
        FUZZ_CHECK(master_file_io('2', directory.c_str()) == 0, "the store failed");
        FUZZ_CHECK(!g_master_entries, "the stored entries were not freed");
        std::string want = std::string(1, char(count)) + char(poke) + fuzz::slice(file, 2, 14) + entries;
        FUZZ_CHECK(fuzz::read_file(path) == want, "CMASTER.DEF does not hold what was stored");
    } else {
        FUZZ_CHECK(m == '2' ? r == -1 : r == 0, "mode %02X returned %d", uint8_t(mode), r);
        FUZZ_CHECK(fuzz::read_file(path) == file, "mode %02X changed CMASTER.DEF", uint8_t(mode));
    }
    FUZZ_CHECK(fuzz::first_free_handle() == free_handle, "a handle was left open");
    FUZZ_CHECK(pc::farcoreleft() == heap_free, "%u far-heap bytes were not given back", heap_free - pc::farcoreleft());
    return 0;
}
