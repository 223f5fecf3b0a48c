// Handle-level file calls of the run-time library (open, creat, close, read,
// write, lseek, chsize) and the name calls (access, unlink, mkdir) on host files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/dos/dos_detail.h"

namespace pc {

int dos_errno = 0;

namespace {

// FILES=20 of a DOS process; 0-4 are the standard devices.
constexpr int HANDLES = 20;
constexpr int FIRST_FILE = 5;
constexpr uint8_t CTRL_Z = 0x1A;

struct Handle {
    bool open = false;
    int fd = -1;
    int drive = 0;
    bool can_read = false;
    bool can_write = false;
    bool append = false;
    bool text = false;
    // A handle for writing on a medium that refused it (a read-only mount): the
    // host file is open for reading only. DOS opens files on a write-protected
    // disk all the same; the protection meets the first write.
    bool medium_read_only = false;
    // The folder of a file this handle created: DOS's commit writes the directory
    // entry too, so a new file found after a power cut is there by name.
    detail::DirRef created_in;
    // Written, cut or created since the mirror last heard of it.
    bool changed = false;
};

std::array<Handle, HANDLES> s_handles;

Handle* handle_of(int16_t h) {
    if (h < FIRST_FILE || h >= HANDLES || !s_handles[h].open) {
        dos_errno = DOS_EBADF;
        return nullptr;
    }
    return &s_handles[h];
}

// An open handle that moves data the way asked (`writing` or reading); else null
// with dos_errno set.
Handle* handle_for(int16_t handle, bool writing) {
    Handle* h = handle_of(handle);
    if (h && !(writing ? h->can_write : h->can_read)) {
        dos_errno = DOS_EACCES;
        return nullptr;
    }
    return h;
}

int16_t free_handle() {
    for (int i = FIRST_FILE; i < HANDLES; ++i)
        if (!s_handles[i].open) return int16_t(i);
    return -1;
}

// Writes all of buf at the current position; the bytes stored (short only when
// the host disk fills), or -1 with errno.
ssize_t write_all(int fd, const uint8_t* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, buf + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (done > 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
            return -1;
        }
        if (w == 0) break;
        done += size_t(w);
    }
    return ssize_t(done);
}

// Opens an existing entry of a folder as a file, never through a link. Only a
// regular file is one: a FIFO, socket or device would wait for a partner or act
// when opened, so it is opened without waiting and refused as access denied.
int open_regular(int dir, const char* name, int flags) {
    int fd = ::openat(dir, name, flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) errno = EACCES;  // a FIFO without a reader, a socket
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    // F_SETFL sets only the status flags (append, non-blocking and alike), and of
    // those the open above set none but O_NONBLOCK: `flags` is the rest as it was.
    if (::fcntl(fd, F_SETFL, flags) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Before a handle's write: a handle whose medium refused writing opens its file
// for writing again (the medium may have been made writable), through the
// descriptor it holds, so that it is the same file whatever became of its name.
// Write-protected while the medium still refuses.
detail::Outcome writable(Handle& h) {
    if (!h.medium_read_only) return detail::Outcome::done();
    const std::string self = "/proc/self/fd/" + std::to_string(h.fd);
    int fd = ::open(self.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == EROFS ? detail::Outcome::hardware(0) : detail::from_host_errno(errno);
    off_t at = ::lseek(h.fd, 0, SEEK_CUR);
    if (at < 0 || ::lseek(fd, at, SEEK_SET) < 0) {
        int e = errno;
        ::close(fd);
        return detail::from_host_errno(e);
    }
    ::close(h.fd);
    h.fd = fd;
    h.medium_read_only = false;
    return detail::Outcome::done();
}

ssize_t read_some(int fd, uint8_t* buf, size_t n) {
    for (;;) {
        ssize_t r = ::read(fd, buf, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

// Text mode: CR LF becomes LF, Ctrl+Z ends the file (the position stays on it).
detail::Outcome read_text(Handle& h, uint8_t* buf, uint16_t count, int16_t& got) {
    std::vector<uint8_t> raw(count);
    ssize_t r = read_some(h.fd, raw.data(), count);
    if (r < 0) return detail::from_host_errno(errno);
    size_t n = size_t(r);
    const void* z = std::memchr(raw.data(), CTRL_Z, n);
    if (z) {
        size_t at = size_t(static_cast<const uint8_t*>(z) - raw.data());
        ::lseek(h.fd, off_t(at) - off_t(n), SEEK_CUR);
        n = at;
    }
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (raw[i] != '\r') {
            buf[out++] = raw[i];
        } else if (i + 1 < n) {
            if (raw[i + 1] != '\n') buf[out++] = '\r';
        } else {
            // A CR at the end of the chunk: look at the next byte on disk.
            uint8_t next = 0;
            ssize_t p = read_some(h.fd, &next, 1);
            if (p == 1 && next == '\n') {
                buf[out++] = '\n';
            } else {
                buf[out++] = '\r';
                if (p == 1) ::lseek(h.fd, -1, SEEK_CUR);
            }
        }
    }
    got = int16_t(out);
    return detail::Outcome::done();
}

// Text mode: LF goes to disk as CR LF; the result counts the caller's bytes.
detail::Outcome write_text(Handle& h, const uint8_t* buf, uint16_t count, int16_t& put) {
    std::vector<uint8_t> raw;
    std::vector<uint16_t> source_end;  // caller's bytes consumed after each raw byte
    raw.reserve(size_t(count) * 2);
    for (uint16_t i = 0; i < count; ++i) {
        if (buf[i] == '\n') {
            raw.push_back('\r');
            source_end.push_back(i);
        }
        raw.push_back(buf[i]);
        source_end.push_back(uint16_t(i + 1));
    }
    ssize_t w = write_all(h.fd, raw.data(), raw.size());
    if (w < 0) return detail::from_host_errno(errno);
    if (w == 0) return detail::Outcome::error(DOS_ENOSPC);
    put = int16_t(source_end[size_t(w) - 1]);
    return detail::Outcome::done();
}

}  // namespace

namespace detail {
void reset_handles() {
    for (Handle& h : s_handles)
        if (h.open && h.fd >= 0) ::close(h.fd);
    s_handles.fill(Handle{});
    dos_errno = 0;
}
}  // namespace detail

int16_t dos_open(const char* path, uint16_t oflag, uint16_t pmode) {
    detail::DosName n;
    if (!path || !detail::parse_dos_name(path, n)) {
        dos_errno = DOS_ENOENT;
        return -1;
    }
    int16_t slot = free_handle();
    if (slot < 0) {
        dos_errno = DOS_EMFILE;
        return -1;
    }
    uint16_t access = oflag & 0x3;
    bool want_write = access == DOS_O_WRONLY || access == DOS_O_RDWR;
    bool want_read = access == DOS_O_RDONLY || access == DOS_O_RDWR;
    if (access == 3) {
        dos_errno = DOS_EINVAL;
        return -1;
    }
    bool create = oflag & DOS_O_CREAT;
    bool trunc = oflag & DOS_O_TRUNC;
    int fd = -1;
    bool medium_read_only = false;
    detail::DirRef created_in;
    int rc = detail::drive_call(n.drive, detail::DiskArea::Directory, create || trunc, [&](const detail::Attempt& at) {
        detail::HostName h;
        detail::Outcome o = detail::resolve_host(n, h, at);
        if (o.kind != detail::Outcome::Done) return o;
        if (n.parts.empty() || h.is_dir) return detail::Outcome::error(DOS_EACCES);  // a folder is no file
        if (h.exists) {
            if (create && (oflag & DOS_O_EXCL)) return detail::Outcome::error(DOS_EEXIST);
            if (h.has_stat && !S_ISREG(h.st.st_mode)) return detail::Outcome::error(DOS_EACCES);
            if (want_write && detail::host_read_only(h)) return detail::Outcome::error(DOS_EACCES);
            if (want_read && detail::host_unreadable(h)) return detail::Outcome::error(DOS_EACCES);
            if (trunc && at.protects()) return detail::Outcome::hardware(0);
            // The host descriptor may always write what DOS lets the handle write.
            const int keep = trunc ? O_TRUNC : 0;
            fd = open_regular(h.dir->fd, h.name.c_str(), (want_write ? O_RDWR : O_RDONLY) | keep);
            if (fd < 0 && want_write && errno == EACCES) fd = open_regular(h.dir->fd, h.name.c_str(), O_WRONLY | keep);
            medium_read_only = fd < 0 && want_write && !trunc && errno == EROFS;
            if (medium_read_only) fd = open_regular(h.dir->fd, h.name.c_str(), O_RDONLY);
        } else {
            if (!create) return detail::Outcome::error(DOS_ENOENT);
            if (at.protects()) return detail::Outcome::hardware(0);
            mode_t mode = (pmode & DOS_S_IWRITE) ? 0666 : 0444;
            fd = ::openat(h.dir->fd, h.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) created_in = h.dir;
        }
        if (fd < 0) return detail::from_host_errno(errno);
        return detail::Outcome::done();
    });
    if (rc < 0) return -1;
    Handle& hd = s_handles[slot];
    hd = Handle{};
    hd.open = true;
    hd.fd = fd;
    hd.drive = n.drive;
    hd.can_read = want_read;
    hd.can_write = want_write;
    hd.append = oflag & DOS_O_APPEND;
    hd.text = !(oflag & DOS_O_BINARY);
    hd.medium_read_only = medium_read_only;
    hd.created_in = created_in;
    hd.changed = created_in || trunc;
    return slot;
}

int16_t dos_creat(const char* path, uint16_t pmode) {
    return dos_open(path, uint16_t(DOS_O_RDWR | DOS_O_CREAT | DOS_O_TRUNC), pmode);
}

int16_t dos_close(int16_t handle) {
    Handle* h = handle_of(handle);
    if (!h) return -1;
    int rc = detail::drive_call(h->drive, detail::DiskArea::Directory, false, [&](const detail::Attempt&) {
        return h->changed ? detail::mirror(MirrorEvent::Written, h->fd) : detail::Outcome::done();
    });
    // The handle is free whatever the drive said; DOS cannot keep it half closed.
    ::close(h->fd);
    *h = Handle{};
    return int16_t(rc);
}

int16_t dos_read(int16_t handle, void* buf, uint16_t count) {
    Handle* h = handle_for(handle, false);
    if (!h) return -1;
    if (count == 0) return 0;
    int16_t got = 0;
    auto* p = static_cast<uint8_t*>(buf);
    int rc = detail::drive_call(h->drive, detail::DiskArea::Data, false, [&](const detail::Attempt&) {
        if (h->text) return read_text(*h, p, count, got);
        ssize_t r = read_some(h->fd, p, count);
        if (r < 0) return detail::from_host_errno(errno);
        got = int16_t(r);
        return detail::Outcome::done();
    });
    return rc < 0 ? int16_t(-1) : got;
}

int16_t dos_write(int16_t handle, const void* buf, uint16_t count) {
    Handle* h = handle_for(handle, true);
    if (!h) return -1;
    if (count == 0) return 0;
    int16_t put = 0;
    auto* p = static_cast<const uint8_t*>(buf);
    int rc = detail::drive_call(h->drive, detail::DiskArea::Data, true, [&](const detail::Attempt& at) {
        if (at.protects()) return detail::Outcome::hardware(0);
        if (at.disk_full) return detail::Outcome::error(DOS_ENOSPC);
        if (detail::Outcome o = writable(*h); o.kind != detail::Outcome::Done) return o;
        if (h->append) ::lseek(h->fd, 0, SEEK_END);
        if (h->text) return write_text(*h, p, count, put);
        ssize_t w = write_all(h->fd, p, count);
        if (w < 0) return detail::from_host_errno(errno);
        if (w == 0) return detail::Outcome::error(DOS_ENOSPC);
        put = int16_t(w);
        return detail::Outcome::done();
    });
    if (put > 0) h->changed = true;
    return rc < 0 ? int16_t(-1) : put;
}

int32_t dos_lseek(int16_t handle, int32_t offset, int16_t origin) {
    Handle* h = handle_of(handle);
    if (!h) return -1;
    if (origin < DOS_SEEK_SET || origin > DOS_SEEK_END) {
        dos_errno = DOS_EINVAL;
        return -1;
    }
    int32_t pos = 0;
    int rc = detail::drive_call(h->drive, detail::DiskArea::Data, false, [&](const detail::Attempt&) {
        off_t base = 0;
        if (origin == DOS_SEEK_CUR) {
            base = ::lseek(h->fd, 0, SEEK_CUR);
            if (base < 0) return detail::from_host_errno(errno);
        } else if (origin == DOS_SEEK_END) {
            struct stat st;
            if (::fstat(h->fd, &st) != 0) return detail::from_host_errno(errno);
            base = st.st_size;
        }
        long long target = (long long)base + offset;
        // DOS positions are 32-bit; the run-time library refuses a negative one
        // and leaves the position where it was.
        if (target < 0 || target > INT32_MAX) return detail::Outcome::error(DOS_EINVAL);
        if (::lseek(h->fd, off_t(target), SEEK_SET) < 0) return detail::from_host_errno(errno);
        pos = int32_t(target);
        return detail::Outcome::done();
    });
    return rc < 0 ? -1 : pos;
}

int16_t dos_chsize(int16_t handle, int32_t size) {
    Handle* h = handle_for(handle, true);
    if (!h) return -1;
    if (size < 0) {
        dos_errno = DOS_EINVAL;
        return -1;
    }
    int rc = detail::drive_call(h->drive, detail::DiskArea::Data, true, [&](const detail::Attempt& at) {
        struct stat st;
        if (::fstat(h->fd, &st) != 0) return detail::from_host_errno(errno);
        if (st.st_size == size) return detail::Outcome::done();
        if (at.protects()) return detail::Outcome::hardware(0);
        if (size > st.st_size && at.disk_full) return detail::Outcome::error(DOS_ENOSPC);
        if (detail::Outcome o = writable(*h); o.kind != detail::Outcome::Done) return o;
        if (::ftruncate(h->fd, size) != 0) {
            int e = errno;
            if (::ftruncate(h->fd, st.st_size) != 0) {}  // leave the old length
            return detail::from_host_errno(e);
        }
        h->changed = true;
        return detail::Outcome::done();
    });
    return int16_t(rc);
}

int16_t dos_commit(int16_t handle) {
    Handle* h = handle_of(handle);
    if (!h) return -1;
    bool offered = false;
    int16_t rc = int16_t(detail::drive_call(h->drive, detail::DiskArea::Data, true, [&](const detail::Attempt&) {
        if (::fsync(h->fd) != 0) return detail::from_host_errno(errno);
        if (h->created_in) {
            // The folder may be held for lookups only (O_PATH): sync it through a descriptor that reads.
            int dir = ::openat(h->created_in->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0 || ::fsync(dir) != 0) {
                int e = errno;
                if (dir >= 0) ::close(dir);
                return detail::from_host_errno(e);
            }
            ::close(dir);
            h->created_in.reset();
        }
        if (!h->changed) return detail::Outcome::done();
        offered = true;
        return detail::mirror(MirrorEvent::Written, h->fd);
    }));
    // Kept or not, a change the store was asked for is not offered again at the
    // close, whose box would only repeat the commit's; one never offered still is.
    if (offered) h->changed = false;
    return rc;
}

bool detail::same_host_file(int16_t handle, const std::string& dos_name) {
    if (handle < FIRST_FILE || handle >= HANDLES || !s_handles[handle].open) return false;
    detail::DosName n;
    detail::HostName h;
    struct stat st;
    if (!detail::parse_dos_name(dos_name, n) || !detail::drive_mapped(n.drive) ||
        detail::resolve_host(n, h).kind != detail::Outcome::Done || !h.has_stat ||
        ::fstat(s_handles[handle].fd, &st) != 0)
        return false;
    return st.st_dev == h.st.st_dev && st.st_ino == h.st.st_ino;
}

namespace {
// A call on a name: the body meets the resolved name inside one drive operation.
using NameBody = detail::BodyRef<detail::Outcome(const detail::Attempt&, const detail::HostName&)>;
int16_t name_call(const char* path, bool writing, NameBody body) {
    detail::DosName n;
    if (!path || !detail::parse_dos_name(path, n)) {
        dos_errno = DOS_ENOENT;
        return -1;
    }
    return int16_t(detail::drive_call(n.drive, detail::DiskArea::Directory, writing, [&](const detail::Attempt& at) {
        detail::HostName h;
        detail::Outcome o = detail::resolve_host(n, h, at);
        if (o.kind != detail::Outcome::Done) return o;
        if (n.parts.empty() && writing) return detail::Outcome::error(DOS_EACCES);  // the root stays
        return body(at, h);
    }));
}
}  // namespace

int16_t dos_access(const char* path, int16_t mode) {
    return name_call(path, false, [&](const detail::Attempt&, const detail::HostName& h) {
        if (!h.exists) return detail::Outcome::error(DOS_ENOENT);
        if ((mode & 2) && !h.is_dir && detail::host_read_only(h)) return detail::Outcome::error(DOS_EACCES);
        return detail::Outcome::done();
    });
}

int16_t dos_unlink(const char* path) {
    return name_call(path, true, [&](const detail::Attempt& at, const detail::HostName& h) {
        if (!h.exists) return detail::Outcome::error(DOS_ENOENT);
        if (h.is_dir || detail::host_read_only(h)) return detail::Outcome::error(DOS_EACCES);
        if (at.protects()) return detail::Outcome::hardware(0);
        // The entry itself goes (a link, not what it leads to), and never a folder.
        if (::unlinkat(h.entry_dir->fd, h.entry.c_str(), 0) != 0) return detail::from_host_errno(errno);
        return detail::mirror(MirrorEvent::Removed, h.entry_dir->fd, h.entry.c_str());
    });
}

int16_t dos_mkdir(const char* path) {
    return name_call(path, true, [&](const detail::Attempt& at, const detail::HostName& h) {
        if (h.exists) return detail::Outcome::error(DOS_EACCES);  // DOS: access denied
        if (at.protects()) return detail::Outcome::hardware(0);
        if (::mkdirat(h.entry_dir->fd, h.entry.c_str(), 0777) != 0) return detail::from_host_errno(errno);
        return detail::mirror(MirrorEvent::Folder, h.entry_dir->fd, h.entry.c_str());
    });
}

}  // namespace pc
