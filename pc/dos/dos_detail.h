// Internals shared by the parts of DOS (pc/dos/*.cpp).
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "pc/dos.h"
#include "pc/dos_host.h"
#include "pc/regs.h"

namespace pc::detail {

// Power-on of each piece, called by install_dos in this order.
void install_console();  // functions 02h, 06h, 07h, 08h and the console device
void reset_streams();
void reset_handles();
void reset_drives();
void reset_environment();
void install_hard_errors();  // INT 23h, INT 24h
// Issues INT 24h for a DOS call that met a hardware error after `retries` retries
// into one; gives back the answer in AL.
uint8_t ask_hard_error(Regs& r, int16_t retries);

// ---- names and drives ----

// A DOS name taken apart: drive (0 = A) and the absolute list of components,
// after `.` and `..` (which never climbs above the root).
struct DosName {
    int drive = 0;
    std::vector<std::string> parts;
};
// false for bad characters; an unmapped drive still parses.
bool parse_dos_name(const std::string& name, DosName& out);
bool drive_mapped(int drive);
// "C:\DIR\NAME" of a parsed name.
std::string dos_full_name(const DosName& n);

// A host descriptor, closed with its last owner.
struct HostFd {
    int fd = -1;
    bool listable = true;  // false: opened for lookups only (O_PATH)
    explicit HostFd(int f, bool can_list = true) : fd(f), listable(can_list) {}
    ~HostFd();
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;
};
using DirRef = std::shared_ptr<const HostFd>;

// Where a name lands on the host, as descriptors of folders reached from the
// drive's root, so that what is checked is what is acted on: the host calls go
// relative to these folders and never follow a link (openat, renameat, unlinkat,
// mkdirat with O_NOFOLLOW or alike). Components match without regard to case; a
// missing last component is spelt in upper case. Links inside the drive are
// followed by the resolver itself; one that leads out is not found.
struct HostName {
    std::vector<std::string> parts;  // components as stored on the host
    // The last component itself (a link stays a link): what rename and delete act on.
    DirRef entry_dir;
    std::string entry;
    // What the name stands for, links followed: what open and the checks act on.
    DirRef dir;
    std::string name;
    bool exists = false;    // the last component exists
    bool is_dir = false;
    bool has_stat = false;  // st holds dir/name (false for a link to a missing name)
    struct stat st {};
};

// ---- one DOS operation on a drive, with its hardware errors ----

// Result of one attempt: done, a DOS error (errno of the run-time library), or a
// hardware error (DOS error code of INT 24h, in DI).
struct Outcome {
    enum Kind : uint8_t { Done, Error, Hardware } kind = Done;
    int value = 0;
    static Outcome done() { return {}; }
    static Outcome error(int e) { return {Error, e}; }
    static Outcome hardware(int code) { return {Hardware, code}; }
};
// Turns a failed host call's errno into an Outcome.
Outcome from_host_errno(int e);

// What an attempt may meet besides the host: the injected fault of this attempt.
struct Attempt {
    int drive = 0;
    bool write_protected = false;
    bool disk_full = false;
    // The drive's folder as this attempt found it (the medium is there).
    const struct stat* medium = nullptr;
    // Call before anything that changes the disk; Hardware(0) when protected.
    bool protects() const { return write_protected; }
};

// Area of the disk an operation touches, for the device error word.
enum class DiskArea : uint8_t { System = 0, Fat = 1, Directory = 2, Data = 3 };

// A callable passed down for the length of one call, not copied: a lambda that
// takes its surroundings by reference costs std::function a heap block, and every
// DOS call passes one.
template <class Sig>
class BodyRef;
template <class R, class... Args>
class BodyRef<R(Args...)> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, BodyRef>>>
    BodyRef(F&& f)  // NOLINT: stands in for the lambda it is made from
        : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, Args... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(a...); }) {}
    R operator()(Args... a) const { return call_(obj_, a...); }

private:
    void* obj_;
    R (*call_)(void*, Args...);
};

// Runs body once per attempt: each attempt counts as an operation on the drive,
// meets the drive's injected faults and a host folder gone or changed (not
// ready), and a hardware error enters INT 24h, which answers retry (another
// attempt) or fail (EINVAL, as DOS's "fail on INT 24h" maps in the run-time
// library). Returns 0, or -1 with dos_errno set. `writing` marks the device
// error word.
int drive_call(int drive, DiskArea area, bool writing, BodyRef<Outcome(const Attempt&)> body);

// Tells the host's mirror (dos_set_mirror) of a change just made on the host's
// disk; done when there is none or it kept the change.
Outcome mirror(MirrorEvent event, int a, const char* name = nullptr, int b = -1, const char* name2 = nullptr);

// Resolves a parsed name on its (mapped) drive, beneath the folder held since
// the mapping; an Outcome error for a missing folder on the way, a name outside
// the drive, or a drive folder gone or changed.
Outcome resolve_host(const DosName& n, HostName& out);
Outcome resolve_host(const DosName& n, HostName& out, const Attempt& at);

// Host permission bits as DOS sees them: a file is read-only to DOS when the
// owner may not write it, whoever the program runs as.
bool host_read_only(const HostName& h);
bool host_unreadable(const HostName& h);

// Is the host file behind an open handle the one a DOS name stands for (the same
// device and inode, whatever the names)? Looks without counting an operation.
bool same_host_file(int16_t handle, const std::string& dos_name);

// Streams: flushes every open stream (exit does).
void flush_all_streams();

}  // namespace pc::detail
