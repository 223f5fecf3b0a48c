// setup on drive folders of unusual shapes: one swapped for a link while it
// runs, one it may write but not list, one whose AUTOEXEC.BAT is a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "tests/support/run_program.h"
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

// A neighbour who may write the folder the drive is on swaps the drive folder
// for a link to another folder and back, as fast as it can, while setup
// changes its files: no write of setup's ever lands in that other folder.
TEST(SetupDriveFolder, SwappedForALinkItNeverTakesAWriteOut) {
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

// Whether AUTOEXEC.BAT carries zeb exactly when ZEB.ENV says auto-start.
bool agree(const fs::path& c) {
    return (read_file(c / "AUTOEXEC.BAT").find("zeb") != std::string::npos) == (read_file(c / "ZEB.ENV").substr(2) == "1");
}

// A drive folder setup may write and search but not list (mode 0311, run as a
// user of its own: root ignores modes). What setup made there it finds again,
// so nothing of its own stays behind, and no run is locked out.
TEST(SetupDriveFolder, OneThatCannotBeListedKeepsNoFileOfSetups) {
    const fs::path c = fresh_folder("unlisted");
    write_file(c / "ZEB.ENV", "410");
    write_file(c / "AUTOEXEC.BAT", "cls\r\n");
    std::vector<std::string> argv{ZEB_SETUP_BIN};
    if (::geteuid() == 0) {
        constexpr uid_t NOBODY = 65534;
        for (const fs::path& p : {c, c / "ZEB.ENV", c / "AUTOEXEC.BAT"}) ASSERT_EQ(::chown(p.c_str(), NOBODY, NOBODY), 0);
        argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", ZEB_SETUP_BIN};
    }
    for (const char* keys : {"\n\n1", "\n\n1", "\n\n0"}) {
        SCOPED_TRACE(keys);
        ASSERT_EQ(::chmod(c.c_str(), 0311), 0);
        e2e::RunResult r = e2e::run(argv, drive_env(c), c, keys);
        ASSERT_EQ(::chmod(c.c_str(), 0755), 0);
        EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.out << r.err;
        for (const auto& e : fs::directory_iterator(c)) {
            const std::string n = e.path().filename().string();
            EXPECT_TRUE(n == "ZEB.ENV" || n == "AUTOEXEC.BAT" || n == "AUTOEXEC.OLD") << n << " left behind";
        }
        EXPECT_TRUE(agree(c));
    }
}

// C:\AUTOEXEC.BAT a link to SUB\REAL.BAT inside the drive: DOS sees one file,
// and that file gets zeb and loses it again; the link stays a link.
TEST(SetupDriveFolder, AnAutoexecLinkedInsideTheDriveHasItsFileChanged) {
    const fs::path c = fresh_folder("linked_autoexec");
    write_file(c / "ZEB.ENV", "410");
    fs::create_directories(c / "SUB");
    write_file(c / "SUB/REAL.BAT", "cls\r\n");
    fs::create_symlink("SUB/REAL.BAT", c / "AUTOEXEC.BAT");
    const std::string before = "cls\r\n", with_zeb = "cls\r\nzeb\r\n";
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        const std::string& backup = on ? before : with_zeb;  // what AUTOEXEC.BAT held
        const std::string& real = on ? with_zeb : before;
        Result r = run_piped(drive_env(c), on ? "\n\n1" : "\n\n0");
        EXPECT_EQ(r.exit_code, 0) << r.out;
        ASSERT_TRUE(fs::is_symlink(c / "AUTOEXEC.BAT"));
        EXPECT_EQ(fs::read_symlink(c / "AUTOEXEC.BAT"), "SUB/REAL.BAT");
        EXPECT_EQ(read_file(c / "SUB/REAL.BAT"), real);
        EXPECT_EQ(read_file(c / "AUTOEXEC.OLD"), backup);
        EXPECT_TRUE(agree(c));
    }
}

}  // namespace
}  // namespace setup_test
