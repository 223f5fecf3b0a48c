// DOS names resolved inside a drive's host folder: case-insensitive lookups and
// links followed by hand, never out of the drive.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "pc/dos/dos_detail.h"
#include "pc/dos/drive_table.h"

namespace pc::detail {

namespace {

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

// The entry of a folder that a DOS name means, by one rule for every call: the
// upper-case spelling if present (the one DOS itself would have made), else the
// first in byte order of those that match without regard to case. The first is
// one look; the others take a listing from the start. A folder held for lookups
// only (searched, not listed) has only the first: what the program itself made
// there it finds again. `st` gets the entry's own status where the look took it
// (have_st).
bool find_entry(const HostFd& dir, const std::string& name, std::string& found, struct stat& st, bool& have_st) {
    have_st = false;
    const std::string dos = upper(name);
    if (::fstatat(dir.fd, dos.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        found = dos;
        have_st = true;
        return true;
    }
    if (!dir.listable) return false;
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

DirRef dir_ref(int fd, bool listable) { return fd < 0 ? nullptr : std::make_shared<const HostFd>(fd, listable); }

// As many links as the host kernel follows in one name.
constexpr int LINK_HOPS = 40;

// A walk from a drive's root: the folders from the root down to where it stands,
// so that ".." of a link goes back the way it came and never above the root.
struct Walk {
    const std::string* folder;  // the drive's host folder, for links written absolute
    std::vector<DirRef> stack;
    int hops = 0;
};

// Where a walk ends: the folder and the name there, and what it is.
struct Target {
    DirRef dir;
    std::string name;
    bool found = false;
    struct stat st {};
};

Outcome follow(Walk& w, int at, const std::string& link, bool want_dir, Target& t);

// Into the folder `name` of where the walk stands (host spelling), through links.
Outcome enter(Walk& w, const std::string& name) {
    int at = w.stack.back()->fd;
    if (DirRef d = open_dir(at, name.c_str())) {
        w.stack.push_back(std::move(d));
        return Outcome::done();
    }
    struct stat st;
    if ((errno == ELOOP || errno == ENOTDIR) && ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        Target unused;
        return follow(w, at, name, true, unused);
    }
    return Outcome::error(DOS_ENOENT);  // missing, not a folder, or swapped under us
}

// The last component (host spelling) of where the walk stands, through links;
// `known` is its own status where the caller has just taken it.
Outcome settle(Walk& w, const std::string& name, Target& t, const struct stat* known = nullptr) {
    DirRef at = w.stack.back();  // following may leave this folder
    bool there = true;
    if (known)
        t.st = *known;
    else
        there = ::fstatat(at->fd, name.c_str(), &t.st, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && S_ISLNK(t.st.st_mode)) return follow(w, at->fd, name, false, t);
    t.dir = std::move(at);
    t.name = name;
    t.found = there;
    return Outcome::done();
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
Outcome follow(Walk& w, int at, const std::string& link, bool want_dir, Target& t) {
    if (++w.hops > LINK_HOPS) return Outcome::error(DOS_ENOENT);
    char buf[PATH_MAX];
    ssize_t len = ::readlinkat(at, link.c_str(), buf, sizeof buf);
    if (len <= 0 || size_t(len) >= sizeof buf) return Outcome::error(DOS_ENOENT);
    std::string to(buf, size_t(len));
    std::vector<std::string> parts;
    if (to[0] == '/') {
        if (!below(*w.folder, to, parts)) return Outcome::error(DOS_ENOENT);  // out of the drive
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
            if (w.stack.size() == 1) return Outcome::error(DOS_ENOENT);  // above the root
            w.stack.pop_back();
            continue;
        }
        Outcome o = enter(w, p);
        if (o.kind != Outcome::Done) return o;
    }
    if (want_dir) return Outcome::done();
    if (last.empty()) {  // the link names a folder itself
        t.dir = w.stack.back();
        t.name = ".";
        t.found = ::fstat(t.dir->fd, &t.st) == 0;
        return Outcome::done();
    }
    return settle(w, last, t);
}

// The root folder of a drive for a resolution, given what the medium check
// found (the held folder). The descriptor held is opened again, from itself,
// whenever a fresh one could differ: changed rights.
DirRef open_root(Drive& d, const struct stat& now) {
    if (same_rights(d.root_seen, now)) return d.root;
    DirRef again = open_dir(d.root->fd, ".");
    struct stat seen;
    if (!again || ::fstat(again->fd, &seen) != 0) return nullptr;
    d.root = std::move(again);
    d.root_seen = seen;
    return d.root;
}

// A resolution from the drive's folder as the medium check just found it.
Outcome resolve_from(const DosName& n, HostName& out, const struct stat& folder) {
    Drive& d = drive_at(n.drive);
    out = HostName{};
    Walk w{&d.folder, {}, 0};
    DirRef root = open_root(d, folder);
    if (!root) return Outcome::error(DOS_ENOENT);
    w.stack.push_back(root);
    out.entry_dir = out.dir = root;
    out.entry = out.name = ".";
    out.exists = out.is_dir = out.has_stat = true;
    out.st = folder;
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

DirRef open_dir(int at, const char* name) {
    int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return dir_ref(fd, true);
    return dir_ref(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), false);
}

HostFd::~HostFd() {
    if (fd >= 0) ::close(fd);
}

Outcome resolve_host(const DosName& n, HostName& out) {
    struct stat now;
    if (!medium_in(drive_at(n.drive), now)) {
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
    // A read-only medium is write protection, which DOS meets only on writing.
    return !(h.st.st_mode & S_IWUSR) ||
           (::geteuid() != 0 && ::faccessat(h.dir->fd, h.name.c_str(), W_OK, 0) != 0 && errno != EROFS);
}

bool host_unreadable(const HostName& h) {
    if (!h.has_stat) return false;
    return !(h.st.st_mode & S_IRUSR) || (::geteuid() != 0 && ::faccessat(h.dir->fd, h.name.c_str(), R_OK, 0) != 0);
}

}  // namespace pc::detail
