// The drive folders of the DOS targets, laid out once and put back after every
// run. inotify tells what a run changed, and only that is laid again: a name the
// run added is removed, a file it changed is written back, and a folder that
// lost or replaced one of its own entries is laid anew whole, so that a listing
// gives the entries in the order a fresh layout gives them. A run that changes
// nothing costs a read of the reports or two. Outside the drives, the sentinel
// and the work folder are checked in full after any run that inotify saw touch
// them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace fuzz {

namespace {

enum class Kind : uint8_t { Folder, File, Link };

// A path relative to the work folder; a link's bytes are where it leads.
struct Entry {
    const char* path;
    Kind kind;
    std::string_view bytes;
};

constexpr char ZEROS[56] = {};

// Parents before children; each folder's entries in the order they are made.
const Entry DRIVE_LAYOUT[] = {
    {"c", Kind::Folder, {}},
    {"d", Kind::Folder, {}},
    {"c/SUB", Kind::Folder, {}},
    {"c/SUB/DEEP", Kind::Folder, {}},
    {"c/AUTOEXEC.BAT", Kind::File, "PATH C:\\\r\nzeb\r\n"},
    {"c/SUB/Mixed.Txt", Kind::File, "mixed case"},
    {"c/SUB/DEEP/A", Kind::File, ""},
    {"d/CMASTER.DEF", Kind::File, std::string_view(ZEROS, sizeof ZEROS)},
    {"c/OUT", Kind::Link, "../sentinel"},
    {"c/OUTF", Kind::Link, "../sentinel/FILE.TXT"},
    {"c/DANGLE", Kind::Link, "../sentinel/NEW.TXT"},
    {"c/SUB/UP", Kind::Link, "../../sentinel/DIR"},
};
const Entry SENTINEL_LAYOUT[] = {
    {"sentinel", Kind::Folder, {}},
    {"sentinel/DIR", Kind::Folder, {}},
    {"sentinel/FILE.TXT", Kind::File, "outside\r\n"},
    {"sentinel/DIR/X", Kind::File, "x"},
};

const Entry* laid(const std::string& path) {
    for (const Entry& e : DRIVE_LAYOUT)
        if (path == e.path) return &e;
    return nullptr;
}

std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Is `path` inside `folder` (or the folder itself)?
bool within(const std::string& path, const std::string& folder) {
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

constexpr uint32_t CHANGES = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                             IN_MOVED_FROM | IN_MOVED_TO | IN_DONT_FOLLOW;

// The names in a folder, but for . and .. Read with getdents64 into static
// room: a DIR stream takes a heap block of 32 KiB for every listing.
std::vector<std::string> names_in(int dir) {
    std::vector<std::string> names;
    int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("cannot list a drive folder (errno %d)", errno);
    alignas(struct dirent64) static char buf[16384];
    ssize_t got;
    while ((got = ::getdents64(fd, buf, sizeof buf)) > 0)
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
            at += e->d_reclen;
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        }
    const int e = errno;
    ::close(fd);
    if (got < 0) fail("cannot list a drive folder (errno %d)", e);
    return names;
}

// Removes an entry, a folder with all it holds; links are removed, never followed.
// A run may have taken the rights away.
void remove_entry(int dir, const std::string& name) {
    // What a run leaves is mostly a file or an empty folder: gone in one call.
    if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) return;
    if (errno == EISDIR && ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0) return;
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES && ::fchmodat(dir, name.c_str(), 0700, 0) == 0)
            fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) fail("cannot open %s to remove it (errno %d)", name.c_str(), errno);
        if ((st.st_mode & 0700) != 0700) ::fchmod(fd, 0700);
        for (const std::string& n : names_in(fd)) remove_entry(fd, n);
        ::close(fd);
    }
    if (::unlinkat(dir, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0)
        fail("cannot remove %s (errno %d)", name.c_str(), errno);
}

void write_at(int dir, const std::string& name, std::string_view bytes, int flags) {
    int fd = ::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | flags, 0644);
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) fail("cannot write %s (errno %d)", name.c_str(), errno);
}

}  // namespace

void empty_folder(const std::string& path) {
    int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) fail("cannot open %s (errno %d)", path.c_str(), errno);
    for (const std::string& n : names_in(dir)) remove_entry(dir, n);
    ::close(dir);
}

// What a run changed, as inotify reported it.
struct Drives::Watch {
    std::string work;
    int work_fd = -1;
    int inotify = -1;                   // -1: none, and every run lays and checks everything
    std::map<int, std::string> folder;  // watch -> what it watches, relative to the work folder ("" for itself)
    std::map<std::string, mode_t> modes;  // the rights each laid folder and file was made with
    std::set<std::string> relay;        // laid folders to lay anew, whole
    std::set<std::string> rewrite;      // laid entries to give their bytes and rights back
    std::set<std::string> extra;        // entries a run added
    bool sentinel_touched = true, beside_touched = true;

    // An O_NOFOLLOW walk from the work folder; -1 where it does not lead to a folder.
    int open_folder(const std::string& rel) const {
        if (rel.empty()) return ::openat(work_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int fd = -1;
        for (size_t start = 0; start < rel.size();) {
            size_t end = std::min(rel.find('/', start), rel.size());
            int next = ::openat(fd < 0 ? work_fd : fd, rel.substr(start, end - start).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            if (next < 0) return -1;
            fd = next;
            start = end + 1;
        }
        return fd;
    }

    void watch(const std::string& rel, uint32_t mask) {
        if (inotify < 0) return;
        int wd = ::inotify_add_watch(inotify, (work + "/" + rel).c_str(), mask);
        if (wd < 0) fail("cannot watch %s (errno %d)", rel.c_str(), errno);
        folder[wd] = rel;
    }

    // Makes a laid entry in its (existing) parent, and all that lies in it.
    void make(const Entry& e, int parent) {
        const std::string name = name_of(e.path);
        struct stat st;
        switch (e.kind) {
        case Kind::Folder:
            if (::mkdirat(parent, name.c_str(), 0777) != 0) fail("cannot make %s (errno %d)", e.path, errno);
            if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) fail("%s is gone", e.path);
            modes[e.path] = st.st_mode & 07777;
            watch(e.path, CHANGES | IN_ONLYDIR);
            fill(e.path);
            break;
        case Kind::File:
            write_at(parent, name, e.bytes, O_CREAT | O_EXCL);
            if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) fail("%s is gone", e.path);
            modes[e.path] = st.st_mode & 07777;
            break;
        case Kind::Link:
            if (::symlinkat(std::string(e.bytes).c_str(), parent, name.c_str()) != 0)
                fail("cannot make the link %s (errno %d)", e.path, errno);
            break;
        }
    }

    // Makes the laid entries of an empty laid folder.
    void fill(const std::string& rel) {
        int dir = open_folder(rel);
        if (dir < 0) fail("%s cannot be opened (errno %d)", rel.c_str(), errno);
        for (const Entry& e : DRIVE_LAYOUT)
            if (parent_of(e.path) == rel) make(e, dir);
        ::close(dir);
    }

    // Everything in a laid folder removed and laid again; the folder stays.
    void lay_anew(const std::string& rel) {
        int dir = open_folder(rel);
        if (dir < 0) {
            // The folder itself was replaced: its parent was changed, and is laid anew.
            if (parent_of(rel).empty()) fail("drive folder %s is gone", rel.c_str());
            return lay_anew(parent_of(rel));
        }
        ::fchmod(dir, modes.at(rel));
        for (const std::string& n : names_in(dir)) remove_entry(dir, n);
        ::close(dir);
        fill(rel);
    }

    // A laid entry changed in place: its bytes and rights back. One that is no
    // longer what was laid there has its folder laid anew.
    void give_back(const std::string& rel) {
        const Entry* e = laid(rel);
        int fd = -1;
        if (e->kind == Kind::Folder) {
            fd = open_folder(rel);
        } else if (e->kind == Kind::File) {
            int dir = open_folder(parent_of(rel));
            fd = dir < 0 ? -1 : ::openat(dir, name_of(rel).c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
            if (dir >= 0) ::close(dir);
            struct stat st;
            if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
                            ::write(fd, e->bytes.data(), e->bytes.size()) != ssize_t(e->bytes.size()))) {
                ::close(fd);
                fd = -1;
            }
        }
        if (fd < 0 || ::fchmod(fd, modes.at(rel)) != 0) {
            if (fd >= 0) ::close(fd);
            // A link, or not what was laid: its folder anew (a drive folder itself).
            return lay_anew(parent_of(rel).empty() ? rel : parent_of(rel));
        }
        ::close(fd);
    }

    // Hands every report inotify holds to f. The room is static: on the stack,
    // AddressSanitizer would mark and clear its 16 KiB at every call.
    template <class F>
    void each_event(F&& f) {
        alignas(struct inotify_event) static char buf[16384];
        ssize_t got;
        while ((got = ::read(inotify, buf, sizeof buf)) > 0)
            for (ssize_t at = 0; at < got;) {
                const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
                at += ssize_t(sizeof *ev + ev->len);
                f(*ev);
            }
        if (errno != EAGAIN) fail("inotify cannot be read (errno %d)", errno);
    }

    // Takes in what the runs since the last look changed.
    void read_events() {
        if (inotify < 0) {
            relay = {"c", "d"};
            sentinel_touched = beside_touched = true;
            return;
        }
        each_event([this](const struct inotify_event& ev) { take(ev); });
    }

    // Drops the reports of this side's own changes.
    void forget() {
        if (inotify >= 0)
            each_event([this](const struct inotify_event& ev) {
                if (ev.mask & IN_IGNORED) folder.erase(ev.wd);
            });
    }

    void take(const struct inotify_event& ev) {
        if (ev.mask & IN_Q_OVERFLOW) {
            relay.insert({"c", "d"});
            sentinel_touched = beside_touched = true;
            return;
        }
        auto w = folder.find(ev.wd);
        if (w == folder.end()) {
            relay.insert({"c", "d"});  // a watch this side does not know: lay everything anew
            return;
        }
        const std::string f = w->second;
        if (ev.mask & IN_IGNORED) folder.erase(w);
        if (f.empty()) {
            beside_touched = true;
            return;
        }
        if (within(f, "sentinel")) {
            sentinel_touched = true;
            return;
        }
        if (ev.mask & IN_IGNORED) return;  // its parent tells what became of it
        if (!ev.len) {  // the folder itself
            if (ev.mask & IN_ATTRIB) rewrite.insert(f);
            if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) relay.insert(parent_of(f).empty() ? f : parent_of(f));
            return;
        }
        const std::string path = f + "/" + ev.name;
        const Entry* e = laid(path);
        if (!e)
            extra.insert(path);
        else if (ev.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
            relay.insert(f);  // an entry of its own lost or replaced: the order of a listing changed
        else
            rewrite.insert(path);
    }

    bool below_relaid(const std::string& path) const {
        for (const std::string& r : relay)
            if (within(path, r)) return true;
        return false;
    }

    // Puts back what the runs since the last call changed, and forgets the
    // reports of its own changes. `look`: the reports are read first (false
    // when they were read just before and nothing happened since).
    void put_back(bool look = true) {
        if (look) read_events();
        if (extra.empty() && rewrite.empty() && relay.empty()) return;  // nothing to put back, nothing to forget
        for (const std::string& p : extra) {
            if (below_relaid(parent_of(p))) continue;
            int dir = open_folder(parent_of(p));
            if (dir < 0) continue;  // gone with a folder that was moved away, and laid anew
            remove_entry(dir, name_of(p));
            ::close(dir);
        }
        for (const std::string& p : rewrite)
            if (!below_relaid(p)) give_back(p);
        for (const std::string& r : relay)
            if (!below_relaid(parent_of(r))) lay_anew(r);
        extra.clear();
        rewrite.clear();
        relay.clear();
        forget();
    }
};

Drives::Drives() = default;
Drives::~Drives() = default;

void Drives::make() {
    if (!watch_) {
        watch_ = std::make_unique<Watch>();
        Watch& w = *watch_;
        w.work = fresh_folder("drives");
        w.work_fd = ::open(w.work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (w.work_fd < 0) fail("cannot open the work folder");
        w.inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        c = w.work + "/c";
        d = w.work + "/d";
        sentinel = w.work + "/sentinel";
        for (const Entry& e : SENTINEL_LAYOUT) {
            int dir = w.open_folder(parent_of(e.path));
            if (e.kind == Kind::Folder) {
                if (::mkdirat(dir, name_of(e.path).c_str(), 0777) != 0) fail("cannot make %s", e.path);
                w.watch(e.path, CHANGES | IN_ONLYDIR);
            } else {
                write_at(dir, name_of(e.path), e.bytes, O_CREAT | O_EXCL);
                w.watch(e.path, CHANGES);  // the file itself, whatever name reaches it
            }
            ::close(dir);
        }
        sentinel_tree = tree(sentinel);
        for (const Entry& e : DRIVE_LAYOUT)
            if (parent_of(e.path).empty()) {
                int dir = w.open_folder("");
                w.make(e, dir);
                ::close(dir);
            }
        w.watch("", IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
        w.forget();
    }
    watch_->put_back();
}

void Drives::check_outside() {
    Watch& w = *watch_;
    w.read_events();
    if (w.sentinel_touched)
        FUZZ_CHECK(tree(sentinel) == sentinel_tree, "a file outside the drive folders was created or changed");
    if (w.beside_touched)
        for (const std::string& n : names_in(w.work_fd))
            FUZZ_CHECK(n == "c" || n == "d" || n == "sentinel", "%s appeared beside the drive folders", n.c_str());
    w.sentinel_touched = w.beside_touched = w.inotify < 0;
    // Put back now, so that what the reports took is given back within the run:
    // libFuzzer takes more blocks taken than given back as a leak, and runs the
    // input again to look for it. The checks above change nothing: the reports
    // just read are all there are.
    w.put_back(false);
}

}  // namespace fuzz
