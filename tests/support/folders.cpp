/*
 * Makes test folders on disk or in memory, and shows a folder read-only at a second path. Both
 * folder functions end in fresh_folder, which lists each path in one process-wide object whose
 * destructor clears them at exit. The mount function stands apart and reports failure as text.
 */
#include "tests/support/folders.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <system_error>
#include <vector>

namespace test_support {

namespace {

struct Cleanup {
    std::vector<std::filesystem::path> made;
    pid_t owner = getpid();
    ~Cleanup() {
        // A death test's child ends through exit() too: the folders are not its own.
        if (getpid() != owner || !::testing::UnitTest::GetInstance()->Passed()) return;
        // Errors land here unread: a throw would escape the destructor, and a path listed twice is
        // already gone.
        std::error_code ec;
        for (const auto& p : made) {
            // A test may have taken the owner's rights away.
            std::filesystem::permissions(p, std::filesystem::perms::owner_all, ec);
            std::filesystem::remove_all(p, ec);
        }
    }
};
Cleanup s_cleanup;
unsigned s_made = 0;

}  // namespace

std::filesystem::path fresh_folder(const std::string& group, const std::string& name, Medium medium) {
    const std::filesystem::path base = medium == Medium::Memory && std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm/zeb-" + group)
                                           : std::filesystem::path(ZEB_TEST_OUTPUT_DIR) / group;
    std::filesystem::path p = base / (name + "." + std::to_string(getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    s_cleanup.made.push_back(p);
    return p;
}

std::filesystem::path unique_folder(const std::string& group, Medium medium) {
    // One count for all groups: 1.<pid>, then 2.<pid>, even in another group.
    return fresh_folder(group, std::to_string(++s_made), medium);
}

std::string mount_read_only(const std::filesystem::path& folder, const std::filesystem::path& at) {
    if (::geteuid() != 0) return "a read-only mount needs root";
    static bool own_namespace = false;
    if (!own_namespace) {
        // Without the recursive private remount, later mounts could propagate to the host's
        // namespace.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        // Set only after both calls succeed, so a failed attempt is repeated next time.
        own_namespace = true;
    }
    // Linux ignores the read-only flag on the first bind, so a remount sets it.
    if (::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return std::string("no read-only bind mount: ") + std::strerror(errno);
    return "";
}

}  // namespace test_support
