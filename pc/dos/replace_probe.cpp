// What keeps dos_replace from putting a new file in place of a name, found
// before a program writes anything: so that a change of several files is not
// begun that one of them cannot take.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pc/dos.h"
#include "pc/dos/dos_detail.h"

namespace pc {

namespace {

// Immutable or append-only, as the host's file system keeps them (chattr +i, +a).
bool host_locked(int dir, const char* name, int flags) {
#if defined(STATX_ATTR_IMMUTABLE) && !defined(__EMSCRIPTEN__)
    struct statx sx {};
    if (::statx(dir, name, flags | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) != 0) return false;
    return sx.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND);
#else
    (void)dir, (void)name, (void)flags;
    return false;
#endif
}

// The folder a new file would go into, and the file there when there is one.
int16_t blocker_of(const detail::HostName& h) {
    const int dir = h.dir->fd;
    struct stat folder;
    if (::fstat(dir, &folder) != 0) return DOS_BLOCKED_FOLDER_LOCKED;
    const bool root = ::geteuid() == 0;
    if (host_locked(dir, "", AT_EMPTY_PATH) || (!root && ::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0))
        return DOS_BLOCKED_FOLDER_LOCKED;
    // A link inside the drive to no file would be replaced where it leads, but
    // deleted as itself: a change undone by deleting the name loses the link
    // and keeps the new file.
    if (!h.has_stat) return h.exists ? DOS_BLOCKED_ASTRAY : DOS_REPLACEABLE;
    if (!S_ISREG(h.st.st_mode)) return DOS_BLOCKED_DEVICE;
    if (detail::host_read_only(h)) return DOS_BLOCKED_READ_ONLY;
    if (host_locked(dir, h.name.c_str(), 0)) return DOS_BLOCKED_LOCKED;
    // A sticky folder lets only the file's owner, the folder's owner or root replace it.
    if ((folder.st_mode & S_ISVTX) && !root && h.st.st_uid != ::geteuid() && folder.st_uid != ::geteuid())
        return DOS_BLOCKED_OWNER;
    return DOS_REPLACEABLE;
}

}  // namespace

int16_t dos_replace_blocker(const char* target) {
    detail::DosName n;
    if (!target || !detail::parse_dos_name(target, n)) {
        dos_errno = DOS_ENOENT;
        return -1;
    }
    int16_t verdict = DOS_REPLACEABLE;
    int rc = detail::drive_call(n.drive, detail::DiskArea::Directory, false, [&](const detail::Attempt& at) {
        detail::HostName h;
        detail::Outcome o = detail::resolve_host(n, h, at);
        if (o.kind == detail::Outcome::Hardware || (o.kind == detail::Outcome::Error && n.parts.empty())) return o;
        if (o.kind == detail::Outcome::Error) {
            // Its folder is there, so the name itself leads nowhere inside the drive.
            detail::DosName up = n;
            up.parts.pop_back();
            detail::HostName folder;
            detail::Outcome f = detail::resolve_host(up, folder, at);
            if (f.kind != detail::Outcome::Done) return f;
            if (!folder.is_dir) return detail::Outcome::error(DOS_ENOENT);
            verdict = DOS_BLOCKED_ASTRAY;
            return detail::Outcome::done();
        }
        verdict = n.parts.empty() || h.is_dir ? int16_t(DOS_BLOCKED_FOLDER) : blocker_of(h);
        return detail::Outcome::done();
    });
    return rc < 0 ? int16_t(-1) : verdict;
}

// Links inside the drive followed, the same place: one folder and a name DOS
// does not tell apart, whether or not a file is there yet.
int16_t dos_same_file(const char* a, const char* b) {
    detail::DosName na, nb;
    if (!a || !b || !detail::parse_dos_name(a, na) || !detail::parse_dos_name(b, nb)) {
        dos_errno = DOS_ENOENT;
        return -1;
    }
    if (na.drive != nb.drive) return 0;
    bool same = false;
    int rc = detail::drive_call(na.drive, detail::DiskArea::Directory, false, [&](const detail::Attempt& at) {
        detail::HostName ha, hb;
        detail::Outcome o = detail::resolve_host(na, ha, at);
        if (o.kind == detail::Outcome::Hardware) return o;
        detail::Outcome p = detail::resolve_host(nb, hb, at);
        if (p.kind == detail::Outcome::Hardware) return p;
        // A name that leads nowhere is no place another can reach.
        if (o.kind != detail::Outcome::Done || p.kind != detail::Outcome::Done || !ha.dir || !hb.dir) {
            same = false;
            return detail::Outcome::done();
        }
        struct stat da, db;
        if (::fstat(ha.dir->fd, &da) != 0 || ::fstat(hb.dir->fd, &db) != 0) return detail::from_host_errno(errno);
        same = da.st_dev == db.st_dev && da.st_ino == db.st_ino && ::strcasecmp(ha.name.c_str(), hb.name.c_str()) == 0;
        return detail::Outcome::done();
    });
    return rc < 0 ? int16_t(-1) : int16_t(same);
}

}  // namespace pc
