// Host syncs that fail with EIO (sync_faults/sync_faults.cpp): in this test
// program while a FailingSync lives, or in a real binary run with preload_env.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace test_support {

// "PATH" or "PATH@n": every sync of the host path, or only its n-th from 1.
inline std::string failing_sync(const std::filesystem::path& p, int nth = 0) {
    std::string s = std::filesystem::weakly_canonical(p).string();
    return nth > 0 ? s + "@" + std::to_string(nth) : s;
}

struct FailingSync {
    explicit FailingSync(const std::filesystem::path& p, int nth = 0) {
        static int settings = 0;  // each counts afresh
        ::setenv("ZEBTEST_FAIL_SYNC", (failing_sync(p, nth) + "#" + std::to_string(++settings)).c_str(), 1);
    }
    ~FailingSync() { ::unsetenv("ZEBTEST_FAIL_SYNC"); }
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;
};

// What a run of a real binary needs in its environment for the same. The
// sanitizer runtime otherwise insists on coming first.
// `log` gets a line for each sync of the path ("ok" or "EIO").
inline std::map<std::string, std::string> preload_env(const std::filesystem::path& p, int nth,
                                                      const std::filesystem::path& log) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asan_options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    return {{"LD_PRELOAD", ZEB_SYNC_FAULTS_LIB},
            {"ZEBTEST_FAIL_SYNC", failing_sync(p, nth)},
            {"ZEBTEST_SYNC_LOG", log.string()},
            {"ASAN_OPTIONS", asan_options}};
}

}  // namespace test_support
