// The command interpreter on arbitrary command lines (one a line, a few per
// input), on drive folders that are laid anew for every input, with a drive fault
// now and then. Whatever the line, no file outside the drive folders is created or
// changed, and no handle is left open behind a command.
#include "fuzz/fuzz_support.h"
#include "pc/dos.h"

namespace {

constexpr size_t MAX_COMMANDS = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Drives drives;
    static int16_t free_handle = [] {
        pc::reset_machine();
        fuzz::silent_console();
        drives.make();
        if (!pc::dos_map_drive('C', drives.c) || !pc::dos_map_drive('D', drives.d)) fuzz::fail("drives cannot be mapped");
        return fuzz::first_free_handle();
    }();
    drives.make();
    pc::dos_clear_faults();
    if (!pc::dos_set_current_dir("C:\\")) fuzz::fail("no root on C");

    std::string in(reinterpret_cast<const char*>(data), size);
    // A first byte of 80h or above injects a fault on drive C before the commands.
    if (size && data[0] >= 0x80) {
        pc::DosFault f;
        f.drive = 'C';
        f.kind = pc::DosFaultKind((data[0] & 7) % 5);
        f.after = (data[0] >> 3) & 15;
        f.count = 1 + (data[0] & 1);
        pc::dos_inject_fault(f);
        in.erase(0, 1);
    }
    size_t start = 0;
    for (size_t n = 0; n < MAX_COMMANDS && start <= in.size(); ++n) {
        size_t end = in.find('\n', start);
        if (end == std::string::npos) end = in.size();
        std::string line = in.substr(start, end - start);
        pc::dos_system(line.c_str());  // a NUL ends the line, as it would in C
        start = end + 1;
    }
    pc::dos_clear_faults();
    drives.check_outside();
    FUZZ_CHECK(fuzz::first_free_handle() == free_handle, "a command left a handle open");
    return 0;
}
