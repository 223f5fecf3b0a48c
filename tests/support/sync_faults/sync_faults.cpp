// A host disk whose sync fails where a test asks: fsync and fdatasync of the
// descriptors that name the host path in ZEBTEST_FAIL_SYNC fail with EIO, every
// one ("PATH") or only the n-th, from 1 ("PATH@n"), counted since the variable
// last changed (what follows a '#' only tells one setting from the next). Preloaded into a program under test, or linked into a test
// program, it stands in for the C library's two calls; without the variable they
// are the kernel's. With ZEBTEST_SYNC_LOG naming a file, each sync of that path
// adds a line to it: "ok" or "EIO".
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace {

std::string s_asked;  // the variable as last seen
long s_count = 0;     // syncs of its path since

bool fails(int fd) {
    const char* asked = ::getenv("ZEBTEST_FAIL_SYNC");
    if (!asked || !*asked) return false;
    if (s_asked != asked) {
        s_asked = asked;
        s_count = 0;
    }
    std::string path = s_asked.substr(0, s_asked.find('#'));
    long nth = 0;
    if (size_t at = path.rfind('@'); at != std::string::npos) {
        nth = ::strtol(path.c_str() + at + 1, nullptr, 10);
        path.resize(at);
    }
    char link[64], named[PATH_MAX];
    ::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, named, sizeof named - 1);
    if (n <= 0 || path != std::string(named, size_t(n))) return false;
    ++s_count;
    const bool fail = nth == 0 || s_count == nth;
    if (const char* log = ::getenv("ZEBTEST_SYNC_LOG"); log && *log) {
        int out = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out >= 0) {
            const char* line = fail ? "EIO\n" : "ok\n";
            ssize_t unused = ::write(out, line, ::strlen(line));
            (void)unused;
            ::close(out);
        }
    }
    return fail;
}

int sync_call(long number, int fd) {
    if (fails(fd)) {
        errno = EIO;
        return -1;
    }
    return int(::syscall(number, fd));
}

}  // namespace

extern "C" int fsync(int fd) { return sync_call(SYS_fsync, fd); }
extern "C" int fdatasync(int fd) { return sync_call(SYS_fdatasync, fd); }
