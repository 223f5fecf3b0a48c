// Drive letters on host folders, DOS name resolution, and the hardware errors of
// one drive operation (injected faults, host failures, INT 24h).
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pc/dos/dos_detail.h"
#include "pc/dos_host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"

namespace pc {

namespace fs = std::filesystem;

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
    std::vector<std::string> cwd;    // current directory, components as on the host
    uint32_t operations = 0;
    std::vector<Fault> faults;
};

std::array<Drive, DRIVES> s_drives;
int s_current = 2;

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

// The entry of `dir` that a DOS name means: the exact spelling if present, else
// the first that matches without regard to case (in name order, so it is stable).
bool find_entry(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (n == name) {
            ::closedir(d);
            found = n;
            return true;
        }
        if (same_name(n, name)) matches.push_back(n);
    }
    ::closedir(d);
    if (matches.empty()) return false;
    std::sort(matches.begin(), matches.end());
    found = matches.front();
    return true;
}

bool inside(const std::string& root, const std::string& path) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(path, ec);
    if (ec) return false;
    std::string s = c.string();
    return s == root || (s.size() > root.size() && s.compare(0, root.size(), root) == 0 &&
                         (root.back() == '/' || s[root.size()] == '/'));
}

// Is the fault hitting operation number `op` (counted before this one)?
bool fault_hits(const Fault& f, uint32_t op) {
    uint32_t i = op - f.start;
    if (i < f.after) return false;
    return f.count < 0 || i - f.after < uint32_t(f.count);
}

FarAddr s_device_header;
}  // namespace

namespace detail {

void reset_drives() {
    for (Drive& d : s_drives) d = Drive{};
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    if (!ec) s_drives[2].folder = fs::weakly_canonical(here, ec).string();
    s_current = 2;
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

Outcome resolve_host(const DosName& n, HostName& out) {
    const Drive& d = s_drives[n.drive];
    out = HostName{};
    std::string path = d.folder;
    out.exists = true;
    out.is_dir = true;
    for (size_t i = 0; i < n.parts.size(); ++i) {
        bool last = i + 1 == n.parts.size();
        std::string found;
        if (!find_entry(path, n.parts[i], found)) {
            if (!last) return Outcome::error(DOS_ENOENT);  // path not found
            found = upper(n.parts[i]);
            out.exists = false;
            out.is_dir = false;
        }
        path += '/';
        path += found;
        out.parts.push_back(found);
        if (out.exists) {
            out.is_dir = is_dir(path);
            if (!last && !out.is_dir) return Outcome::error(DOS_ENOENT);
        }
    }
    // A link may point anywhere on the host; DOS sees only its own drive. A name
    // still to be created counts too: a linked folder on the way would take it out.
    if (!inside(d.folder, path)) return Outcome::error(DOS_ENOENT);
    out.path = path;
    return Outcome::done();
}

bool host_read_only(const std::string& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return false;
    return !(st.st_mode & S_IWUSR) || (::geteuid() != 0 && ::access(p.c_str(), W_OK) != 0);
}

bool host_unreadable(const std::string& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return false;
    return !(st.st_mode & S_IRUSR) || (::geteuid() != 0 && ::access(p.c_str(), R_OK) != 0);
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

int drive_call(int drive, DiskArea area, bool writing, const std::function<Outcome(const Attempt&)>& body) {
    if (!drive_mapped(drive)) {
        dos_errno = DOS_ENOENT;  // invalid drive
        return -1;
    }
    for (;;) {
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
        if (!decided && !is_dir(d.folder)) {
            out = Outcome::hardware(2);  // the medium is gone
            decided = true;
        }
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
        int86(0x24, r);
        switch (r.al()) {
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
    std::error_code ec;
    std::string canon = fs::weakly_canonical(fs::absolute(host_folder, ec), ec).string();
    if (ec) return false;
    while (canon.size() > 1 && canon.back() == '/') canon.pop_back();
    s_drives[d].folder = canon;
    s_drives[d].cwd.clear();
    return true;
}

void dos_unmap_drive(char letter) {
    int d = drive_index(letter);
    if (d < 0) return;
    s_drives[d].folder.clear();
    s_drives[d].cwd.clear();
}

std::string dos_drive_folder(char letter) {
    int d = drive_index(letter);
    return d < 0 ? std::string() : s_drives[d].folder;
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
    return h.path;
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
