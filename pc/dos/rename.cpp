// rename() of the run-time library (INT 21h AH = 56h): a file gets a new name on
// the same drive; the new name must not exist yet, as DOS wants it. Beside it
// the replacement that files which must survive are put in place with.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pc/dos.h"
#include "pc/dos/dos_detail.h"

namespace pc {

namespace {

enum class Target : uint8_t { MustBeFree, MayExist };

// The folder a host path lies in reaches the disk, so that a rename in it
// survives a power cut.
void sync_folder_of(const std::string& path) {
    size_t cut = path.find_last_of('/');
    std::string folder = cut == 0 ? "/" : path.substr(0, cut);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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
    int rc = detail::drive_call(from.drive, detail::DiskArea::Directory, true, [&](const detail::Attempt& at) {
        detail::HostName a, b;
        detail::Outcome o = detail::resolve_host(from, a);
        if (o.kind != detail::Outcome::Done) return o;
        if (!a.exists || from.parts.empty()) return detail::Outcome::error(DOS_ENOENT);
        if (a.is_dir && target == Target::MayExist) return detail::Outcome::error(DOS_EACCES);
        o = detail::resolve_host(to, b);
        if (o.kind != detail::Outcome::Done) return o;
        if (to.parts.empty()) return detail::Outcome::error(DOS_EACCES);
        // Replacing deletes the old file on DOS: a folder or a read-only file stays.
        if (b.exists && (target == Target::MustBeFree || b.is_dir || detail::host_read_only(b.path)))
            return detail::Outcome::error(DOS_EACCES);
        if (at.protects()) return detail::Outcome::hardware(0);
        if (std::rename(a.path.c_str(), b.path.c_str()) != 0) return detail::from_host_errno(errno);
        // The new name is in place whether or not the folder could be committed;
        // a failure there must not make the caller think the old file still stands.
        if (target == Target::MayExist) sync_folder_of(b.path);
        return detail::Outcome::done();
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
