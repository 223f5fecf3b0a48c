// The hardware errors of one drive operation: faults the machine profile
// injects, host failures taken as DOS errors, and the INT 24h dispatch.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <vector>

#include "pc/dos/dos_detail.h"
#include "pc/dos/drive_table.h"
#include "pc/dos_host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"

namespace pc {

namespace {

DriveMirror s_mirror = nullptr;  // the host's copy of the drives' files, if any

struct Fault {
    DosFaultKind kind;
    uint32_t start;  // operation number from which it counts
    uint32_t after;
    int32_t count;
};

struct DriveFaults {
    uint32_t operations = 0;
    std::vector<Fault> faults;
};

std::array<DriveFaults, detail::DRIVES> s_faults;

// Is the fault hitting operation number `op` (counted before this one)?
bool fault_hits(const Fault& f, uint32_t op) {
    uint32_t i = op - f.start;
    if (i < f.after) return false;
    return f.count < 0 || i - f.after < uint32_t(f.count);
}

FarAddr s_device_header;
}  // namespace

namespace detail {

void reset_drive_faults() {
    for (DriveFaults& d : s_faults) d = DriveFaults{};
    // One block-device header for every drive, as the INT 24h handler is shown.
    uint16_t seg = alloc_paragraphs(2, "DOS drive header");
    s_device_header = FarAddr{seg, 0};
    pokew(seg, 0, 0xFFFF);  // next driver: none
    pokew(seg, 2, 0xFFFF);
    pokew(seg, 4, 0x0800);  // block device, removable media
    pokeb(seg, 10, DRIVES);  // units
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
        DriveFaults& d = s_faults[size_t(drive)];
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
        // A folder gone from the drive's path, or another one (or a link) in its
        // place, is a disk taken out or changed: never one to carry on in.
        struct stat medium;
        if (!decided && !medium_in(drive_at(drive), medium)) {
            out = Outcome::hardware(2);
            decided = true;
        }
        at.medium = &medium;
        // What another holder of the files stored is what this call finds.
        if (!decided && area == DiskArea::Directory && s_mirror)
            s_mirror(MirrorEvent::Refresh, -1, nullptr, -1, nullptr);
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

void dos_set_mirror(DriveMirror mirror) { s_mirror = mirror; }

void dos_inject_fault(const DosFault& f) {
    int d = detail::drive_index(f.drive);
    if (d < 0) return;
    s_faults[size_t(d)].faults.push_back(Fault{f.kind, s_faults[size_t(d)].operations, f.after, f.count});
}

void dos_clear_faults(char drive) {
    if (drive == 0) {
        for (DriveFaults& d : s_faults) d.faults.clear();
        return;
    }
    int d = detail::drive_index(drive);
    if (d >= 0) s_faults[size_t(d)].faults.clear();
}

uint32_t dos_operation_count(char drive) {
    int d = detail::drive_index(drive);
    return d < 0 ? 0 : s_faults[size_t(d)].operations;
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
