// The program's environment, the PATH search and the date.
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "pc/detail.h"
#include "pc/dos/dos_detail.h"
#include "pc/dos_host.h"
#include "pc/interrupts.h"

namespace pc {

namespace {

// Names are kept in upper case and once each, and an empty value is never stored.
// dos_set_environment upholds this, so dos_getenv needs only an exact compare with the upper-cased
// name.
std::vector<std::pair<std::string, std::string>> s_env;
bool s_fixed_date = false;
// Read only while s_fixed_date is true; otherwise get_date_fn overwrites its copy from the host
// clock.
DosDate s_date{};
std::string s_found;  // dos_searchpath's static answer

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Day of the week, 0 = Sunday (Sakamoto).
int weekday(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as the end of the previous year, so a leap day comes last. For 1
    // January 2000, y becomes 1999 and the sum is 1999 + 499 - 19 + 4 + 0 + 1 = 2484, which leaves
    // 6, a Saturday.
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + d) % 7;
}

// INT 21h AH = 2Ah: CX year, DH month, DL day, AL day of the week.
void get_date_fn(Regs& r) {
    DosDate d = s_date;
    if (!s_fixed_date) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        d.year = int16_t(tm.tm_year + 1900);
        d.month = int8_t(tm.tm_mon + 1);
        d.day = int8_t(tm.tm_mday);
    }
    r.cx = uint16_t(d.year);
    r.dh() = uint8_t(d.month);
    r.dl() = uint8_t(d.day);
    r.al() = uint8_t(weekday(d.year, d.month, d.day));
}

// The full name of a regular file that exists, or empty (a folder, FIFO or
// device is no match). Looking counts as an operation on the drive, so a drive
// that is not ready is reported as DOS would.
std::string existing_file(const std::string& name) {
    detail::DosName n;
    // An unmapped drive or a bare root is simply no match, decided before any drive operation
    // starts.
    if (!detail::parse_dos_name(name, n) || !detail::drive_mapped(n.drive) || n.parts.empty()) return {};
    std::string full;
    // A failed probe must not leak its error to the caller, since a PATH search may miss several
    // times before it succeeds.
    int saved = dos_errno;
    detail::drive_call(n.drive, detail::DiskArea::Directory, false, [&](const detail::Attempt& at) {
        detail::HostName h;
        detail::Outcome o = detail::resolve_host(n, h, at);
        if (o.kind != detail::Outcome::Done) return o;
        if (!h.has_stat || !S_ISREG(h.st.st_mode)) return detail::Outcome::error(DOS_ENOENT);
        detail::DosName found = n;
        found.parts = h.parts;
        full = detail::dos_full_name(found);
        return detail::Outcome::done();
    });
    dos_errno = saved;
    return full;
}

}  // namespace

namespace detail {
void reset_environment() {
    s_env.clear();
    s_fixed_date = false;
    set_dos_function(0x2A, get_date_fn);
}
}  // namespace detail

void dos_clear_environment() { s_env.clear(); }

void dos_set_environment(const std::string& name, const std::string& value) {
    std::string key = upper(name);
    for (auto it = s_env.begin(); it != s_env.end(); ++it)
        if (it->first == key) {
            // The erase invalidates the iterator, so the loop has to be left at once.
            if (value.empty()) s_env.erase(it);
            else it->second = value;
            return;
        }
    if (!value.empty()) s_env.emplace_back(key, value);
}

void dos_set_fixed_date(int16_t year, int8_t month, int8_t day) {
    s_fixed_date = true;
    s_date = DosDate{year, day, month};
}

void dos_use_host_date() { s_fixed_date = false; }

// The pointer refers to the stored string and lasts only until the environment is next changed.
const char* dos_getenv(const char* name) {
    if (!name) return nullptr;
    std::string key = upper(name);
    for (const auto& [k, v] : s_env)
        if (k == key) return v.c_str();
    return nullptr;
}

// The name is tried as given first, then in each PATH folder in order. The result points to
// s_found, which the next search overwrites.
const char* dos_searchpath(const char* name) {
    if (!name || !*name) return nullptr;
    s_found = existing_file(name);
    if (s_found.empty()) {
        std::string n = name;
        bool plain = n.find_first_of("\\/:") == std::string::npos;
        const char* path = dos_getenv("PATH");
        if (plain && path) {
            std::string all = path;
            size_t start = 0;
            // With "C:\DOS;D:" (9 characters) start goes 0, 7, 10 and the loop ends.
            while (s_found.empty() && start <= all.size()) {
                size_t end = all.find(';', start);
                if (end == std::string::npos) end = all.size();
                std::string dir = all.substr(start, end - start);
                // Advance before the empty-entry test, or its continue would repeat the same entry
                // forever.
                start = end + 1;
                while (!dir.empty() && dir.back() == ' ') dir.pop_back();
                while (!dir.empty() && dir.front() == ' ') dir.erase(0, 1);
                if (dir.empty()) continue;
                char last = dir.back();
                // "C:\DOS" gains a backslash, while "D:" stays as it is and so yields a
                // drive-relative name.
                if (last != '\\' && last != '/' && last != ':') dir += '\\';
                s_found = existing_file(dir + n);
            }
        }
    }
    return s_found.empty() ? nullptr : s_found.c_str();
}

void dos_getdate(DosDate* d) {
    Regs r;
    r.ah() = 0x2A;
    // Going through the interrupt gives the same fixed or host date as get_date_fn; the weekday in
    // AL is dropped.
    int86(0x21, r);
    d->year = int16_t(r.cx);
    d->month = int8_t(r.dh());
    d->day = int8_t(r.dl());
}

}  // namespace pc
