// DOS names of any bytes through the name resolver and the file calls. The host
// path of a name is empty or lies inside its drive's folder (links followed), and
// no file call on such names creates or changes anything outside the drives.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pc/dos.h"

namespace {

fuzz::Drives g_drives;
bool g_moved = false;  // a call of this run changed a current directory

// The folder of the drive a name is on: its letter, else the current drive.
const std::string* drive_of(const std::string& name) {
    char l = name.size() >= 2 && name[1] == ':' ? char(name[0] & ~0x20) : pc::dos_current_dir()[0];
    if (l == 'C') return &g_drives.c;
    if (l == 'D') return &g_drives.d;
    return nullptr;
}

void check_host_path(const std::string& name) {
    std::string host = pc::dos_host_path(name);
    if (host.empty()) return;
    const std::string* root = drive_of(name);
    FUZZ_CHECK(root, "\"%s\" resolved on a drive that is not mapped: %s", name.c_str(), host.c_str());
    FUZZ_CHECK(fuzz::lies_inside(*root, host), "\"%s\" resolved outside its drive: %s", name.c_str(), host.c_str());
}

// One file call on a name (and a second name for rename and copy).
void file_call(uint8_t op, const std::string& a, const std::string& b) {
    switch (op % 9) {
    case 0: {
        int16_t h = pc::dos_open(a.c_str(), pc::DOS_O_RDWR | pc::DOS_O_CREAT | pc::DOS_O_BINARY, pc::DOS_S_IWRITE);
        if (h >= 0) {
            pc::dos_write(h, "z", 1);
            pc::dos_close(h);
        }
        break;
    }
    case 1: {
        int16_t h = pc::dos_open(a.c_str(), pc::DOS_O_WRONLY | pc::DOS_O_TRUNC);
        if (h >= 0) {
            pc::dos_chsize(h, 3);
            pc::dos_close(h);
        }
        break;
    }
    case 2: pc::dos_mkdir(a.c_str()); break;
    case 3: pc::dos_unlink(a.c_str()); break;
    case 4: pc::dos_rename(a.c_str(), b.c_str()); break;
    case 5: pc::dos_access(a.c_str(), 6); break;
    case 6:
        if (pc::DosFile* f = pc::dos_fopen(a.c_str(), "a")) {
            pc::dos_fputs("line\n", f);
            pc::dos_fclose(f);
        }
        break;
    case 7: g_moved = pc::dos_set_current_dir(a) || g_moved; break;
    default: pc::dos_creat(a.c_str(), pc::DOS_S_IWRITE); break;
    }
}

// Both drives in their roots. At the end of a run that moved too: a current
// directory kept for the next run would be memory taken and not given back,
// which libFuzzer takes for a leak and runs the input again to look for.
void go_to_roots() {
    if (!pc::dos_set_current_dir("D:\\") || !pc::dos_set_current_dir("C:\\")) fuzz::fail("no roots");
    g_moved = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool booted = [] {
        pc::reset_machine();
        fuzz::silent_console();
        g_drives.make();
        if (!pc::dos_map_drive('C', g_drives.c) || !pc::dos_map_drive('D', g_drives.d)) return false;
        go_to_roots();
        return true;
    }();
    if (!booted) fuzz::fail("drives cannot be mapped");
    // Every run starts in both roots: the first from here, the rest as the run
    // before left them (a run that moved goes back at its end).
    g_drives.make();

    FuzzedDataProvider in(data, size);
    std::vector<std::string> names;
    while (in.remaining_bytes() > 0 && names.size() < 12) {
        uint8_t op = in.ConsumeIntegral<uint8_t>();
        std::string name = in.ConsumeRandomLengthString(80);
        name = name.substr(0, name.find('\0'));  // what a C string holds
        check_host_path(name);
        file_call(op, name, names.empty() ? std::string("C:\\RENAMED") : names.back());
        // After a change of directory, relative names resolve from there: still inside.
        check_host_path(name);
        names.push_back(name);
    }
    // Whatever the calls did, every handle is back and nothing outside was touched.
    for (int16_t h = 5; h < 20; ++h) pc::dos_close(h);
    g_drives.check_outside();
    if (g_moved) go_to_roots();
    return 0;
}
