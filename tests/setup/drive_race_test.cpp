// A neighbour who may write the folder the drive is on swaps the drive folder
// for a link to another folder and back, as fast as it can, while setup
// changes its files: no write of setup's ever lands in that other folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "tests/support/setup_harness.h"

namespace setup_test {
namespace {

namespace fs = std::filesystem;

// name -> inode and bytes
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir))
        m[e.path().filename().string()] = std::to_string(fs::hard_link_count(e.path())) + ":" +
                                          std::to_string(e.symlink_status().type() == fs::file_type::regular) + ":" +
                                          read_file(e.path());
    return m;
}

TEST(SetupRace, ADriveFolderSwappedForALinkNeverTakesAWriteOut) {
    const fs::path base = fresh_folder("drive_race"), c = base / "c", out = base / "out", lnk = base / "lnk";
    fs::create_directories(c);
    fs::create_directories(out);
    for (const fs::path& d : {c, out}) {
        write_file(d / "ZEB.ENV", "410");
        write_file(d / "AUTOEXEC.BAT", "cls\r\n");
    }
    fs::create_directory_symlink(out, lnk);
    const auto before = contents(out);
    constexpr int RUNS = 30;
    for (int run = 0; run < RUNS; ++run) {
        SCOPED_TRACE(run);
        PtyRun setup(drive_env(c));
        ASSERT_TRUE(setup.wait_for("]\b\b"));  // the drive is mapped: the neighbour begins
        std::atomic<bool> stop{false};
        std::atomic<int> swap_error{0};
        std::thread swapper([&] {
            while (!stop)
                for (int i = 0; i < 2; ++i)
                    if (::renameat2(AT_FDCWD, c.c_str(), AT_FDCWD, lnk.c_str(), RENAME_EXCHANGE) != 0) {
                        swap_error = errno;
                        return;
                    }
        });
        setup.send(run % 2 ? "\r\r0" : "\r\r1");
        setup.finish();
        stop = true;
        swapper.join();
        ASSERT_EQ(swap_error, 0) << std::strerror(swap_error);
        ASSERT_EQ(contents(out), before);
    }
}

}  // namespace
}  // namespace setup_test
