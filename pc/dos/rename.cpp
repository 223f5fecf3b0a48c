// rename() of the run-time library (INT 21h AH = 56h): a file gets a new name on
// the same drive; the new name must not exist yet, as DOS wants it. Beside it
// the replacement that files which must survive are put in place with.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2

#include "pc/dos.h"
#include "pc/dos/dos_detail.h"

namespace pc {

namespace {

enum class Target : uint8_t { MustBeFree, MayExist };

int rename_noreplace(int from_dir, const char* from, int to_dir, const char* to) {
#ifdef __EMSCRIPTEN__
    // No renameat2 in emscripten's C library; nothing but the program changes its
    // file system while the program runs, so a look just before is as good.
    struct stat st;
    if (::fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(from_dir, from, to_dir, to);
#else
    return ::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE);
#endif
}

// A folder's entries onto the disk; one held for lookups only (O_PATH) through
// a descriptor that reads. -1 with errno set where it cannot be.
int sync_folder(const detail::HostFd& dir) {
    if (dir.listable) return ::fsync(dir.fd);
    const detail::HostFd reading(::openat(dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return reading.fd < 0 ? -1 : ::fsync(reading.fd);
}

int16_t move_file(const char* old_name, const char* new_name, Target target) {
    detail::DosName from, to;
    if (!old_name || !new_name || !detail::parse_dos_name(old_name, from) || !detail::parse_dos_name(new_name, to)) {
        dos_errno = DOS_ENOENT;
        return -1;
    }
    if (from.drive != to.drive) {
        dos_errno = DOS_EACCES;  // not the same device
        return -1;
    }
    // Once the entry has moved, an attempt retried after a failed folder sync
    // only syncs and stores again. A failed store is another matter: the retry's
    // refresh puts back what is stored (the old names among it), so the rename is
    // made again.
    detail::DirRef moved_from, moved_into;
    std::string from_entry, moved_name;
    int rc = detail::drive_call(from.drive, detail::DiskArea::Directory, true, [&](const detail::Attempt& at) {
        if (!moved_into) {
            detail::HostName a, b;
            detail::Outcome o = detail::resolve_host(from, a, at);
            if (o.kind != detail::Outcome::Done) return o;
            if (!a.exists || from.parts.empty()) return detail::Outcome::error(DOS_ENOENT);
            if (a.is_dir && target == Target::MayExist) return detail::Outcome::error(DOS_EACCES);
            o = detail::resolve_host(to, b, at);
            if (o.kind != detail::Outcome::Done) return o;
            if (to.parts.empty()) return detail::Outcome::error(DOS_EACCES);
            // Replacing deletes the old file on DOS: a folder or a read-only file stays.
            if (b.exists && (target == Target::MustBeFree || b.is_dir || detail::host_read_only(b)))
                return detail::Outcome::error(DOS_EACCES);
            if (at.protects()) return detail::Outcome::hardware(0);
            // A rename moves entries, not what links lead to; a replacement takes
            // the place of the file a link inside the drive leads to, the one file
            // DOS sees there. A new name must still be free when the host renames,
            // not only when it was looked at.
            const int from_dir = a.entry_dir->fd;
            const detail::DirRef& to_dir = target == Target::MayExist ? b.dir : b.entry_dir;
            const std::string& to_name = target == Target::MayExist ? b.name : b.entry;
            int r = -1;
            if (target == Target::MustBeFree) {
                r = rename_noreplace(from_dir, a.entry.c_str(), to_dir->fd, to_name.c_str());
                if (r != 0 && errno == EEXIST) return detail::Outcome::error(DOS_EACCES);
            }
            if (r != 0 && (target == Target::MayExist || errno == EINVAL || errno == ENOSYS))
                r = ::renameat(from_dir, a.entry.c_str(), to_dir->fd, to_name.c_str());
            if (r != 0) return detail::from_host_errno(errno);
            moved_from = a.entry_dir;
            from_entry = a.entry;
            moved_into = to_dir;
            moved_name = to_name;
        }
        // A replacement stands only once its folder is on the disk: a failed
        // sync is the call's failure (the new file is in place all the same).
        if (target == Target::MayExist && sync_folder(*moved_into) != 0) return detail::from_host_errno(errno);
        detail::Outcome o = detail::mirror(MirrorEvent::Renamed, moved_from->fd, from_entry.c_str(), moved_into->fd,
                                           moved_name.c_str());
        if (o.kind != detail::Outcome::Done) moved_into.reset();
        return o;
    });
    return int16_t(rc);
}

}  // namespace

int16_t dos_rename(const char* old_name, const char* new_name) {
    return move_file(old_name, new_name, Target::MustBeFree);
}

int16_t dos_replace(const char* scratch, const char* target) {
    return move_file(scratch, target, Target::MayExist);
}

}  // namespace pc
