// Drive letters on host folders, each with its current directory, and DOS names
// taken apart against them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "pc/dos/dos_detail.h"
#include "pc/dos/drive_table.h"
#include "pc/dos_host.h"

namespace pc {

namespace {

std::array<detail::Drive, detail::DRIVES> s_drives;
int s_current = 2;

// Characters DOS never accepts in a name.
bool bad_name_char(unsigned char c) { return c < 0x20 || std::strchr("\"*?<>|:", c) != nullptr; }

bool is_dir(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Does the drive hold what mapping `here` (a path getcwd just gave, which names
// no link) afresh would: that folder, no link in its place, opened with the
// rights it has now? One look instead of the resolving and opening of a mapping,
// which every power-on would repeat for the same folder.
bool maps_afresh(const detail::Drive& d, const char* here) {
    struct stat now;
    return d.folder == here && detail::medium_in(d, now) && detail::same_rights(d.root_seen, now);
}

}  // namespace

namespace detail {

Drive& drive_at(int drive) { return s_drives[size_t(drive)]; }

bool medium_in(const Drive& d, struct stat& now) {
    return d.root && ::fstatat(AT_FDCWD, d.folder.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(now.st_mode) &&
           same_folder(d.root_seen, now);
}

int drive_index(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

void reset_drives() {
    // Drive C is the host's current folder; the one held since the last power-on
    // stays where it is that folder still, and only its mapping is kept: every
    // other field of every drive starts as a fresh Drive's.
    char here[PATH_MAX];
    const bool in_folder = ::getcwd(here, sizeof here) != nullptr;
    const int c = drive_index('C');
    Drive& drive_c = s_drives[size_t(c)];
    const bool keep_c = in_folder && maps_afresh(drive_c, here);
    Drive kept;
    if (keep_c) {
        kept.folder = std::move(drive_c.folder);
        kept.root = std::move(drive_c.root);
        kept.root_seen = drive_c.root_seen;
    }
    for (Drive& d : s_drives) d = Drive{};
    if (keep_c)
        drive_c = std::move(kept);
    else if (in_folder)
        dos_map_drive('C', here);
    s_current = c;
    reset_drive_faults();
}

bool drive_mapped(int drive) { return drive >= 0 && drive < DRIVES && !s_drives[drive].folder.empty(); }

bool parse_dos_name(const std::string& name, DosName& out) {
    std::string rest = name;
    out = DosName{};
    out.drive = s_current;
    if (rest.size() >= 2 && rest[1] == ':') {
        int d = drive_index(rest[0]);
        if (d < 0) return false;
        out.drive = d;
        rest = rest.substr(2);
    }
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) out.parts = s_drives[out.drive].cwd;
    std::string part;
    auto take = [&]() {
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!out.parts.empty()) out.parts.pop_back();
        } else {
            // "NAME." is "NAME" to DOS.
            while (!part.empty() && part.back() == '.') part.pop_back();
            if (part.empty()) return false;
            out.parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!take()) return false;
        } else {
            if (bad_name_char(static_cast<unsigned char>(c))) return false;
            part += c;
        }
    }
    return take();
}

std::string dos_full_name(const DosName& n) {
    std::string s(1, char('A' + n.drive));
    s += ":\\";
    for (size_t i = 0; i < n.parts.size(); ++i) {
        if (i) s += '\\';
        s += n.parts[i];
    }
    return s;
}

}  // namespace detail

// ---- host side ----

bool dos_map_drive(char letter, const std::string& host_folder) {
    int d = detail::drive_index(letter);
    if (d < 0 || !is_dir(host_folder)) return false;
    char resolved[PATH_MAX];
    if (!::realpath(host_folder.c_str(), resolved)) return false;
    const std::string canon = resolved;
    const detail::HostFd path(::open(canon.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    detail::DirRef root = path.fd < 0 ? nullptr : detail::open_dir(path.fd, ".");
    struct stat seen;
    if (!root || ::fstat(root->fd, &seen) != 0) return false;
    s_drives[d].folder = canon;
    s_drives[d].root = std::move(root);
    s_drives[d].root_seen = seen;
    s_drives[d].cwd.clear();
    return true;
}

void dos_unmap_drive(char letter) {
    int d = detail::drive_index(letter);
    if (d < 0) return;
    s_drives[d].folder.clear();
    s_drives[d].root.reset();
    s_drives[d].cwd.clear();
}

bool dos_set_current_dir(const std::string& dos_path) {
    detail::DosName n;
    if (!detail::parse_dos_name(dos_path, n) || !detail::drive_mapped(n.drive)) return false;
    detail::HostName h;
    if (detail::resolve_host(n, h).kind != detail::Outcome::Done || !h.exists || !h.is_dir) return false;
    s_drives[n.drive].cwd = h.parts;
    s_current = n.drive;
    return true;
}

std::string dos_current_dir() {
    detail::DosName n;
    n.drive = s_current;
    n.parts = s_drives[s_current].cwd;
    return detail::dos_full_name(n);
}

std::string dos_host_path(const std::string& dos_name) {
    detail::DosName n;
    if (!detail::parse_dos_name(dos_name, n) || !detail::drive_mapped(n.drive)) return {};
    detail::HostName h;
    if (detail::resolve_host(n, h).kind != detail::Outcome::Done) return {};
    std::string path = s_drives[n.drive].folder;
    for (const std::string& p : h.parts) {
        if (path.back() != '/') path += '/';
        path += p;
    }
    return path;
}

}  // namespace pc
