// rename() of the run-time library (INT 21h AH = 56h): a file gets a new name on
// the same drive; the new name must not exist yet, as DOS wants it.
#include <cerrno>
#include <cstdio>

#include "pc/dos.h"
#include "pc/dos/dos_detail.h"

namespace pc {

int16_t dos_rename(const char* old_name, const char* new_name) {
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
        o = detail::resolve_host(to, b);
        if (o.kind != detail::Outcome::Done) return o;
        if (b.exists || to.parts.empty()) return detail::Outcome::error(DOS_EACCES);
        if (at.protects()) return detail::Outcome::hardware(0);
        if (std::rename(a.path.c_str(), b.path.c_str()) != 0) return detail::from_host_errno(errno);
        return detail::Outcome::done();
    });
    return int16_t(rc);
}

}  // namespace pc
