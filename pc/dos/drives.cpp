// Drive letters on host folders, DOS name resolution, and the hardware errors of
// one drive operation (injected faults, host failures, INT 24h).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "pc/dos/dos_detail.h"
#include "pc/dos_host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"

namespace pc {


namespace {

constexpr int DRIVES = 26;

struct Fault {
    DosFaultKind kind;
    uint32_t start;  // operation number from which it counts
    uint32_t after;
    int32_t count;
};

struct Drive {
    std::string folder;              // canonical host folder; empty = unmapped
    // That folder, open for listing where it may be listed (else for lookups
    // only), and what it was when opened: a resolution opens it again once the
    // folder under that name is another one or its owner or rights have changed.
    detail::DirRef root;
    struct stat root_seen {};
    std::vector<std::string> cwd;    // current directory, components as on the host
    uint32_t operations = 0;
    std::vector<Fault> faults;
};

std::array<Drive, DRIVES> s_drives;
int s_current = 2;
DriveMirror s_mirror = nullptr;

int drive_index(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upper(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = upper_ascii(c);
    return r;
}

bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
    return true;
}

// Characters DOS never accepts in a name.
bool bad_name_char(unsigned char c) { return c < 0x20 || std::strchr("\"*?<>|:", c) != nullptr; }

bool is_dir(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of a folder that a DOS name means, by one rule for every call: the
// upper-case spelling if present (the one DOS itself would have made), else the
// first in byte order of those that match without regard to case. The first is
// one look; the others take a listing from the start. A folder held for lookups
// only has no names to find. `st` gets the entry's own status where the look
// took it (have_st).
bool find_entry(const detail::HostFd& dir, const std::string& name, std::string& found, struct stat& st,
                bool& have_st) {
    have_st = false;
    if (!dir.listable) return false;
    const std::string dos = upper(name);
    if (::fstatat(dir.fd, dos.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        found = dos;
        have_st = true;
        return true;
    }
    // Earlier listings moved the descriptor's position.
    if (::lseek(dir.fd, 0, SEEK_SET) != 0) return false;
    alignas(struct dirent64) char buf[4096];
    bool any = false;
    // An error ends the listing as its end would.
    for (ssize_t got; (got = ::getdents64(dir.fd, reinterpret_cast<struct dirent64*>(buf), sizeof buf)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
            at += e->d_reclen;
            const char* n = e->d_name;
            if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0 || !same_name(n, dos)) continue;
            if (!any || std::strcmp(n, found.c_str()) < 0) found = n;  // strcmp orders by unsigned bytes
            any = true;
        }
    }
    return any;
}

detail::DirRef dir_ref(int fd, bool listable) {
    return fd < 0 ? nullptr : std::make_shared<const detail::HostFd>(fd, listable);
}

// A folder entry opened as a folder, never through a link. One that may be
// searched but not listed still leads on (its names are then not found).
detail::DirRef open_dir(int at, const char* name) {
    int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return dir_ref(fd, true);
    return dir_ref(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), false);
}

// As many links as the host kernel follows in one name.
constexpr int LINK_HOPS = 40;

// A walk from a drive's root: the folders from the root down to where it stands,
// so that ".." of a link goes back the way it came and never above the root.
struct Walk {
    const std::string* folder;  // the drive's host folder, for links written absolute
    std::vector<detail::DirRef> stack;
    int hops = 0;
};

// Where a walk ends: the folder and the name there, and what it is.
struct Target {
    detail::DirRef dir;
    std::string name;
    bool found = false;
    struct stat st {};
};

detail::Outcome follow(Walk& w, int at, const std::string& link, bool want_dir, Target& t);

// Into the folder `name` of where the walk stands (host spelling), through links.
detail::Outcome enter(Walk& w, const std::string& name) {
    int at = w.stack.back()->fd;
    if (detail::DirRef d = open_dir(at, name.c_str())) {
        w.stack.push_back(std::move(d));
        return detail::Outcome::done();
    }
    struct stat st;
    if ((errno == ELOOP || errno == ENOTDIR) && ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        Target unused;
        return follow(w, at, name, true, unused);
    }
    return detail::Outcome::error(DOS_ENOENT);  // missing, not a folder, or swapped under us
}

// The last component (host spelling) of where the walk stands, through links;
// `known` is its own status where the caller has just taken it.
detail::Outcome settle(Walk& w, const std::string& name, Target& t, const struct stat* known = nullptr) {
    detail::DirRef at = w.stack.back();  // following may leave this folder
    bool there = true;
    if (known)
        t.st = *known;
    else
        there = ::fstatat(at->fd, name.c_str(), &t.st, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && S_ISLNK(t.st.st_mode)) return follow(w, at->fd, name, false, t);
    t.dir = std::move(at);
    t.name = name;
    t.found = there;
    return detail::Outcome::done();
}

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        if (end > start) parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The components of an absolute host path below the drive's folder; false when
// it lies elsewhere. Read as written: "." dropped, ".." takes back the one
// before it (never above the root).
bool below(const std::string& folder, const std::string& path, std::vector<std::string>& parts) {
    std::vector<std::string> p;
    for (std::string& c : split(path)) {
        if (c == ".") continue;
        if (c == "..") {
            if (!p.empty()) p.pop_back();
            continue;
        }
        p.push_back(std::move(c));
    }
    const std::vector<std::string> f = split(folder);
    if (p.size() < f.size() || !std::equal(f.begin(), f.end(), p.begin())) return false;
    parts.assign(p.begin() + long(f.size()), p.end());
    return true;
}

// Where the link `link` in folder `at` leads, from the walk's position: a folder
// entered (want_dir), or the target of a last component.
detail::Outcome follow(Walk& w, int at, const std::string& link, bool want_dir, Target& t) {
    if (++w.hops > LINK_HOPS) return detail::Outcome::error(DOS_ENOENT);
    char buf[PATH_MAX];
    ssize_t len = ::readlinkat(at, link.c_str(), buf, sizeof buf);
    if (len <= 0 || size_t(len) >= sizeof buf) return detail::Outcome::error(DOS_ENOENT);
    std::string to(buf, size_t(len));
    std::vector<std::string> parts;
    if (to[0] == '/') {
        if (!below(*w.folder, to, parts)) return detail::Outcome::error(DOS_ENOENT);  // out of the drive
        w.stack.resize(1);
    } else {
        parts = split(to);
    }
    std::string last;
    if (!want_dir && !parts.empty() && parts.back() != "." && parts.back() != "..") {
        last = parts.back();
        parts.pop_back();
    }
    for (const std::string& p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            if (w.stack.size() == 1) return detail::Outcome::error(DOS_ENOENT);  // above the root
            w.stack.pop_back();
            continue;
        }
        detail::Outcome o = enter(w, p);
        if (o.kind != detail::Outcome::Done) return o;
    }
    if (want_dir) return detail::Outcome::done();
    if (last.empty()) {  // the link names a folder itself
        t.dir = w.stack.back();
        t.name = ".";
        t.found = ::fstat(t.dir->fd, &t.st) == 0;
        return detail::Outcome::done();
    }
    return settle(w, last, t);
}

// Is the fault hitting operation number `op` (counted before this one)?
bool fault_hits(const Fault& f, uint32_t op) {
    uint32_t i = op - f.start;
    if (i < f.after) return false;
    return f.count < 0 || i - f.after < uint32_t(f.count);
}

bool same_folder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What decides whether the folder may be listed when opened.
bool same_rights(const struct stat& a, const struct stat& b) {
    return a.st_mode == b.st_mode && a.st_uid == b.st_uid && a.st_gid == b.st_gid &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Does the drive hold what mapping `here` (a path getcwd just gave, which names
// no link) afresh would: that folder, no link in its place, opened with the
// rights it has now? One look instead of the resolving and opening of a mapping,
// which every power-on would repeat for the same folder.
bool maps_afresh(const Drive& d, const char* here) {
    struct stat now;
    return d.root && d.folder == here && ::fstatat(AT_FDCWD, here, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(now.st_mode) && same_folder(d.root_seen, now) && same_rights(d.root_seen, now);
}

FarAddr s_device_header;
}  // namespace

namespace detail {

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
    // One block-device header for every drive, as the INT 24h handler is shown.
    uint16_t seg = alloc_paragraphs(2, "DOS drive header");
    s_device_header = FarAddr{seg, 0};
    pokew(seg, 0, 0xFFFF);  // next driver: none
    pokew(seg, 2, 0xFFFF);
    pokew(seg, 4, 0x0800);  // block device, removable media
    pokeb(seg, 10, DRIVES);  // units
}

bool drive_mapped(int drive) { return drive >= 0 && drive < DRIVES && !s_drives[drive].folder.empty(); }
int current_drive() { return s_current; }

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

HostFd::~HostFd() {
    if (fd >= 0) ::close(fd);
}

namespace {
// The root folder of a drive for a resolution, given what its name stands for
// now. A folder put back under the drive's name since the last look is the
// drive now, as a changed floppy would be. The descriptor held is opened again
// whenever a fresh one could differ: another folder, or changed rights.
DirRef open_root(Drive& d, const struct stat& now) {
    if (d.root && same_folder(d.root_seen, now) && same_rights(d.root_seen, now)) return d.root;
    if (d.root && same_folder(d.root_seen, now)) {
        d.root = open_dir(d.root->fd, ".");
    } else {
        const HostFd path(::open(d.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        d.root = path.fd < 0 ? nullptr : open_dir(path.fd, ".");
    }
    if (d.root && ::fstat(d.root->fd, &d.root_seen) != 0) d.root = nullptr;
    return d.root;
}

// A resolution from the drive's folder as it was just looked at.
Outcome resolve_from(const DosName& n, HostName& out, const struct stat& folder) {
    Drive& d = s_drives[n.drive];
    out = HostName{};
    Walk w{&d.folder, {}, 0};
    DirRef root = open_root(d, folder);
    if (!root) return Outcome::error(DOS_ENOENT);
    w.stack.push_back(root);
    out.entry_dir = out.dir = root;
    out.entry = out.name = ".";
    out.exists = out.is_dir = out.has_stat = true;
    // The held folder is the one just looked at, unless it was opened again.
    out.st = same_folder(d.root_seen, folder) ? folder : d.root_seen;
    for (size_t i = 0; i < n.parts.size(); ++i) {
        std::string found;
        struct stat st;
        bool have_st = false;
        if (!find_entry(*w.stack.back(), n.parts[i], found, st, have_st)) {
            if (i + 1 < n.parts.size()) return Outcome::error(DOS_ENOENT);  // path not found
            out.parts.push_back(upper(n.parts[i]));
            out.entry_dir = out.dir = w.stack.back();
            out.entry = out.name = out.parts.back();
            out.exists = out.is_dir = out.has_stat = false;
            return Outcome::done();
        }
        out.parts.push_back(found);
        if (i + 1 < n.parts.size()) {
            Outcome o = enter(w, found);
            if (o.kind != Outcome::Done) return o;
            continue;
        }
        out.entry_dir = w.stack.back();
        out.entry = found;
        Target t;
        Outcome o = settle(w, found, t, have_st ? &st : nullptr);
        if (o.kind != Outcome::Done) return o;
        out.dir = t.dir;
        out.name = t.name;
        out.has_stat = t.found;
        out.st = t.st;
        out.is_dir = t.found && S_ISDIR(t.st.st_mode);
    }
    return Outcome::done();
}
}  // namespace


Outcome resolve_host(const DosName& n, HostName& out) {
    struct stat now;
    if (::stat(s_drives[n.drive].folder.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) {
        out = HostName{};
        return Outcome::error(DOS_ENOENT);
    }
    return resolve_from(n, out, now);
}

Outcome resolve_host(const DosName& n, HostName& out, const Attempt& at) {
    if (at.drive != n.drive || !at.medium) return resolve_host(n, out);
    return resolve_from(n, out, *at.medium);
}

bool host_read_only(const HostName& h) {
    if (!h.has_stat) return false;
    return !(h.st.st_mode & S_IWUSR) || (::geteuid() != 0 && ::faccessat(h.dir->fd, h.name.c_str(), W_OK, 0) != 0);
}

bool host_unreadable(const HostName& h) {
    if (!h.has_stat) return false;
    return !(h.st.st_mode & S_IRUSR) || (::geteuid() != 0 && ::faccessat(h.dir->fd, h.name.c_str(), R_OK, 0) != 0);
}

Outcome from_host_errno(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return Outcome::error(DOS_ENOENT);
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case ENOTEMPTY: return Outcome::error(DOS_EACCES);
    case EEXIST: return Outcome::error(DOS_EEXIST);
    case EMFILE:
    case ENFILE: return Outcome::error(DOS_EMFILE);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Outcome::error(DOS_ENOSPC);
    case EROFS: return Outcome::hardware(0);   // write-protected medium
    case ENODEV:
    case ENXIO: return Outcome::hardware(2);   // drive not ready
    default: return Outcome::hardware(12);     // EIO and the rest: general failure
    }
}

Outcome mirror(MirrorEvent event, int a, const char* name, int b, const char* name2) {
    if (!s_mirror) return Outcome::done();
    int e = s_mirror(event, a, name, b, name2);
    return e == 0 ? Outcome::done() : from_host_errno(e);
}

int drive_call(int drive, DiskArea area, bool writing, BodyRef<Outcome(const Attempt&)> body) {
    if (!drive_mapped(drive)) {
        dos_errno = DOS_ENOENT;  // invalid drive
        return -1;
    }
    for (int16_t retries = 0;; retries = retries < INT16_MAX ? int16_t(retries + 1) : retries) {
        Drive& d = s_drives[drive];
        uint32_t op = d.operations++;
        Attempt at;
        at.drive = drive;
        Outcome out;
        bool decided = false;
        for (const Fault& f : d.faults) {
            if (!fault_hits(f, op)) continue;
            switch (f.kind) {
            case DosFaultKind::WriteProtected: at.write_protected = true; break;
            case DosFaultKind::DiskFull: at.disk_full = true; break;
            case DosFaultKind::NotReady: out = Outcome::hardware(2); decided = true; break;
            case DosFaultKind::SectorNotFound: out = Outcome::hardware(8); decided = true; break;
            case DosFaultKind::GeneralFailure: out = Outcome::hardware(12); decided = true; break;
            case DosFaultKind::PowerOff: ::kill(::getpid(), SIGKILL); break;
            }
            if (decided) break;
        }
        struct stat medium;
        if (!decided && !(::stat(d.folder.c_str(), &medium) == 0 && S_ISDIR(medium.st_mode))) {
            out = Outcome::hardware(2);  // the medium is gone
            decided = true;
        }
        at.medium = &medium;
        // What another holder of the files stored is what this call finds.
        if (!decided && area == DiskArea::Directory && s_mirror) s_mirror(MirrorEvent::Refresh, -1, nullptr, -1, nullptr);
        if (!decided) out = body(at);
        if (out.kind == Outcome::Done) return 0;
        if (out.kind == Outcome::Error) {
            dos_errno = out.value;
            return -1;
        }
        // Hardware error: ask INT 24h.
        Regs r;
        uint8_t ah = uint8_t((writing ? 0x01 : 0x00) | (uint8_t(area) << 1) | 0x08 | 0x10);  // fail, retry allowed
        r.ax = uint16_t((ah << 8) | drive);
        r.di = uint16_t(out.value);
        r.bp = s_device_header.seg;
        r.si = s_device_header.off;
        switch (ask_hard_error(r, retries)) {
        case 1: continue;  // retry
        case 2: throw ProgramExit{0xFF};  // abort: DOS ends the program
        default:           // fail (ignore is not offered and counts as fail)
            dos_errno = DOS_EINVAL;
            return -1;
        }
    }
}

}  // namespace detail

// ---- host side ----

bool dos_map_drive(char letter, const std::string& host_folder) {
    int d = drive_index(letter);
    if (d < 0 || !is_dir(host_folder)) return false;
    char resolved[PATH_MAX];
    if (!::realpath(host_folder.c_str(), resolved)) return false;
    const std::string canon = resolved;
    const detail::HostFd path(::open(canon.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    detail::DirRef root = path.fd < 0 ? nullptr : open_dir(path.fd, ".");
    struct stat seen;
    if (!root || ::fstat(root->fd, &seen) != 0) return false;
    s_drives[d].folder = canon;
    s_drives[d].root = std::move(root);
    s_drives[d].root_seen = seen;
    s_drives[d].cwd.clear();
    return true;
}

void dos_set_mirror(DriveMirror mirror) { s_mirror = mirror; }

void dos_unmap_drive(char letter) {
    int d = drive_index(letter);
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

void dos_inject_fault(const DosFault& f) {
    int d = drive_index(f.drive);
    if (d < 0) return;
    s_drives[d].faults.push_back(Fault{f.kind, s_drives[d].operations, f.after, f.count});
}

void dos_clear_faults(char drive) {
    if (drive == 0) {
        for (Drive& d : s_drives) d.faults.clear();
        return;
    }
    int d = drive_index(drive);
    if (d >= 0) s_drives[d].faults.clear();
}

uint32_t dos_operation_count(char drive) {
    int d = drive_index(drive);
    return d < 0 ? 0 : s_drives[d].operations;
}

namespace {
const std::pair<const char*, DosFaultKind> s_fault_names[] = {
    {"write-protected", DosFaultKind::WriteProtected}, {"not-ready", DosFaultKind::NotReady},
    {"sector-not-found", DosFaultKind::SectorNotFound}, {"general-failure", DosFaultKind::GeneralFailure},
    {"disk-full", DosFaultKind::DiskFull}, {"power-off", DosFaultKind::PowerOff},
};
}  // namespace

std::optional<DosFaultKind> dos_fault_kind_from_name(const std::string& name) {
    for (const auto& [n, k] : s_fault_names)
        if (name == n) return k;
    return std::nullopt;
}

std::string dos_fault_kind_names() {
    std::string s;
    for (const auto& [n, k] : s_fault_names) s += (s.empty() ? "" : ", ") + std::string(n);
    return s;
}

}  // namespace pc
