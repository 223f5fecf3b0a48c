// The terminal of setup on arbitrary bytes. Input: after each ESC the decoder is
// fed byte by byte, as the key reader feeds it; it must decide within a bounded
// number of bytes and name only real scan codes. Output: any GB2312 byte stream
// reaches a UTF-8 terminal as valid UTF-8, with every plain ASCII byte kept.
#include <sys/mman.h>

#include "fuzz/fuzz_support.h"
#include "host/escape_keys.h"
#include "host/terminal.h"

namespace {

constexpr size_t LONGEST_WAIT = 16;  // bytes after ESC the decoder may still wait for

void check_input(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        if (data[i++] != 0x1B) continue;
        std::string seq;
        while (i < size) {
            seq += char(data[i++]);
            int scan = host::escape_scan_code(seq);
            FUZZ_CHECK(scan >= -2 && scan <= 0xFF, "scan code %d for a sequence", scan);
            FUZZ_CHECK(scan != 0, "scan code 0 would read as two NUL keys");
            FUZZ_CHECK(host::escape_scan_code(seq) == scan, "the decoder answers the same sequence differently");
            if (scan != -2) break;
            FUZZ_CHECK(seq.size() < LONGEST_WAIT, "still waiting after %zu bytes", seq.size());
        }
    }
}

bool valid_utf8(const std::string& s, std::string& ascii) {
    for (size_t i = 0; i < s.size();) {
        auto b = uint8_t(s[i]);
        int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (more < 0 || i + size_t(more) >= s.size()) return false;
        for (int k = 1; k <= more; ++k)
            if ((uint8_t(s[i + size_t(k)]) & 0xC0) != 0x80) return false;
        if (more == 0) ascii += s[i];
        i += size_t(more) + 1;
    }
    return true;
}

// The output is read back from a file that stands for the terminal.
int terminal_file() {
    static int fd = [] {
        int f = memfd_create("zeb-terminal", 0);
        if (f < 0) fuzz::fail("no memory file for the terminal");
        if (::dup2(f, STDOUT_FILENO) < 0) fuzz::fail("standard output cannot be replaced");
        ::setenv("LC_ALL", "C.UTF-8", 1);
        return f;
    }();
    return fd;
}

void check_output(const uint8_t* data, size_t size) {
    int fd = terminal_file();
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) fuzz::fail("terminal file cannot be emptied");
    std::string e = host::start_terminal("utf8");
    FUZZ_CHECK(e.empty(), "terminal does not start: %s", e.c_str());
    // In two writes, so that a pair may be cut between them.
    size_t cut = size ? data[0] % (size + 1) : 0;
    pc::console_write(data, cut);
    pc::console_write(data + cut, size - cut);
    host::stop_terminal();
    std::string out(size_t(::lseek(fd, 0, SEEK_END)), '\0');
    if (::pread(fd, out.data(), out.size(), 0) != ssize_t(out.size())) fuzz::fail("terminal file cannot be read");
    std::string ascii;
    FUZZ_CHECK(valid_utf8(out, ascii), "the terminal got invalid UTF-8");
    // Every ASCII byte that is not the trail of a pair comes out, in order.
    std::string want;
    bool lead = false;
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        bool gb = b >= 0xA1 && b <= 0xFE;
        if (lead && gb) {
            lead = false;
            continue;
        }
        lead = gb;
        if (b < 0x80) want += char(b);
    }
    size_t w = 0;
    for (char c : ascii)
        if (w < want.size() && c == want[w]) ++w;
    FUZZ_CHECK(w == want.size(), "ASCII bytes were lost on the way to the terminal (%zu of %zu)", w, want.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_input(data, size);
    check_output(data, size);
    return 0;
}
