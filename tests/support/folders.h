// Fresh folders for tests: drives of the emulated machine and working folders of
// the programs run by the end-to-end tests.
#pragma once
#include <filesystem>
#include <string>

namespace test_support {

enum class Medium { Disk, Memory };

// An empty folder <test output>/<group>/<name>.<pid>, emptied first if it is there.
// The process id keeps test programs run side by side apart. On Memory it lies in
// /dev/shm where there is one: thousands of synced writes cost nothing there. The
// folders of a test program that passed are removed at its end; a failing one
// leaves them to look at.
std::filesystem::path fresh_folder(const std::string& group, const std::string& name,
                                   Medium medium = Medium::Disk);

// A fresh folder of `group` no other call in this process has returned.
std::filesystem::path unique_folder(const std::string& group, Medium medium = Medium::Disk);

// `folder` also at `at`, as a read-only medium: a bind mount in a mount namespace
// of this process's own (the test's children inherit it), gone with the process.
// "" when mounted, else why not (not root, mounts not permitted): a reason to skip.
std::string mount_read_only(const std::filesystem::path& folder, const std::filesystem::path& at);

}  // namespace test_support
