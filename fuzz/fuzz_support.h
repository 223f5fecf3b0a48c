// What the fuzz targets share: host folders that stand for drives, a powered-on
// machine with the text screen for the message box, a user who answers every
// box, and the check that stops a run with the input that broke a promise.
#pragma once
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/stand_ins/stand_ins.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/dos_host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "tests/support/folders.h"
#include "tests/support/globals.h"
#include "tests/support/test_machine.h"

namespace fuzz {

namespace fs = std::filesystem;

// A broken promise: says which, and aborts so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline void fail(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::fputs("fuzz check failed: ", stderr);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
    va_end(ap);
    std::abort();
}
#define FUZZ_CHECK(cond, ...) \
    do {                      \
        if (!(cond)) ::fuzz::fail(__VA_ARGS__); \
    } while (0)

// An empty folder of that name for this process, in memory where the host has a
// tmpfs (every run writes files, and a disk would flush them); removed when the
// process ends.
inline std::string fresh_folder(const std::string& name) {
    return fs::canonical(test_support::fresh_folder("fuzz", name, test_support::Medium::Memory)).string();
}

// Plain system calls, not streams: a run writes and reads a few files, and a
// stream's set-up would cost more than the file.
// Removes everything inside a folder and keeps the folder (a mapped drive holds
// it open): what one run left does not slow the next one's lookups.
void empty_folder(const std::string& path);

inline void write_file(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) fail("cannot write %s", path.c_str());
}

// Read into room for the whole file, which may be a table of a quarter megabyte.
inline std::string read_file(const std::string& path) {
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    struct stat st;
    out.resize(::fstat(fd, &st) == 0 && st.st_size > 0 ? size_t(st.st_size) : 0);
    size_t got = 0;
    for (;;) {
        if (got == out.size()) out.resize(got + 4096);
        ssize_t n = ::read(fd, &out[got], out.size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    out.resize(got);
    ::close(fd);
    return out;
}

inline std::string bytes_of(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// n bytes of s from at, with zeros where s ends (as a read past the end leaves them).
inline std::string slice(const std::string& s, size_t at, size_t n) {
    std::string r(n, '\0');
    if (at < s.size()) s.copy(r.data(), std::min(n, s.size() - at), at);
    return r;
}

// Everything under a folder, links not followed: relative name -> kind and bytes.
inline std::map<std::string, std::string> tree(const std::string& root) {
    std::map<std::string, std::string> t;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string rel = it->path().string().substr(root.size() + 1);
        auto st = it->symlink_status();
        if (fs::is_symlink(st))
            t[rel] = "link:" + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(st))
            t[rel] = "dir";
        else
            t[rel] = "file:" + read_file(it->path().string());
    }
    return t;
}

// Does path name root or a place below it in plain parts, none empty, "." or
// ".."? root is canonical.
inline bool plainly_below(const std::string& root, const std::string& path) {
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() == root.size()) return true;
    if (path[root.size()] != '/') return false;
    for (size_t at = root.size(); at < path.size();) {  // at a slash
        size_t end = std::min(path.find('/', at + 1), path.size());
        const std::string_view part(path.data() + at + 1, end - at - 1);
        if (part.empty() || part == "." || part == "..") return false;
        at = end;
    }
    return true;
}

// Is path, with its links followed as far as they lead, within root (canonical)?
// As fs::weakly_canonical resolves it: the longest part that exists, then the
// rest; the kernel names what that part leads to (three host calls, where a
// walk would take one or two a component).
//
// Most paths pass no link at all. One plainly below root is then its own
// canonical form, whatever of it exists, and lies inside: the kernel tells that
// in one call by refusing to pass any link (a missing part stops it before it
// meets one further on). A path that meets a link, or any other refusal, takes
// the long way.
inline bool lies_inside(const std::string& root, const std::string& path) {
    if (plainly_below(root, path)) {
        struct open_how how {};
        how.flags = O_PATH | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
        if (fd >= 0) ::close(int(fd));
        if (fd >= 0 || errno == ENOENT || errno == ENOTDIR) return true;
    }
    std::string head = path, rest;
    std::string c;
    for (;;) {
        int fd = ::open(head.c_str(), O_PATH | O_CLOEXEC);
        if (fd >= 0) {
            char buf[PATH_MAX];
            ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
            ::close(fd);
            if (n <= 0 || size_t(n) >= sizeof buf) return false;
            c = std::string(buf, size_t(n)) + rest;
            // As weakly_canonical leaves it: without "." and ".." (rare: dos_host_path gives none).
            if (c.find("/.") != std::string::npos || c.find("//") != std::string::npos)
                c = fs::path(c).lexically_normal().string();
            break;
        }
        if (errno != ENOENT && errno != ENOTDIR) return false;
        size_t slash = head.rfind('/');
        if (slash == std::string::npos || slash == 0) return false;
        rest = head.substr(slash) + rest;
        head.resize(slash);
    }
    return c == root || (c.size() > root.size() && c.compare(0, root.size(), root) == 0 && c[root.size()] == '/');
}

// Drive folders for the DOS targets, beside a sentinel folder that DOS must never
// reach. Each drive holds a few files and links that lead out to the sentinel: a
// link to its folder, to one of its files and to a name not there yet. Laid out
// at the first make(); check_outside() puts back what the run changed, and the
// next make() what came after (support/drives.cpp).
struct Drives {
    std::string c, d, sentinel;
    std::map<std::string, std::string> sentinel_tree;

    Drives();
    ~Drives();
    // The drives as laid out, whatever the last run did to them.
    void make();
    // Nothing outside the drive folders changed, and nothing new lies beside them.
    void check_outside();

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

// Console output goes nowhere: the targets look at files, not at messages.
inline void silent_console() {
    pc::ConsoleDevice d;
    d.write = [](const uint8_t*, size_t) {};
    d.clear = [] {};
    d.read_byte = [] { return pc::CONSOLE_END; };
    pc::set_console_device(d);
}

// The handle the next open gets: a call that kept one open shows here.
inline int16_t first_free_handle() {
    int16_t h = pc::dos_open("C:\\SENTRY", pc::DOS_O_RDWR | pc::DOS_O_CREAT | pc::DOS_O_BINARY, pc::DOS_S_IWRITE);
    if (h < 0) fail("no handle left (errno %d)", pc::dos_errno);
    pc::dos_close(h);
    return h;
}

// Thrown when the program keeps waiting for keys far beyond what any box needs.
struct TooManyKeys {};

// A user who answers every wait for a key with `key`; past `limit` waits the run
// counts as hung.
inline void answer_with(pc::Key key, int limit = 64) {
    static int waits = 0;
    waits = 0;
    pc::set_idle_hook([key, limit] {
        if (++waits > limit) throw TooManyKeys{};
        pc::tap_key(key);
    });
}

// Power-on with the text screen as at start-up (VGA or EGA rows), a resident
// Chinese system and the ASCII font, so that the message box can be shown; the
// same machine the tests boot, and every global of the system as at load.
inline void boot_text_screen(uint8_t mode = test_support::VGA_MODE, uint32_t heap = 256 * 1024) {
    test_support::boot_test_screen(mode, '6', heap);
    test_support::reset_program_globals();
    silent_console();
}

}  // namespace fuzz
