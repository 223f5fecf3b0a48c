#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>

#include "dos_fixture.h"
#include "tests/support/sync_faults.h"

namespace {

struct Call {
    uint16_t device_error;
    uint16_t error_code;
    pc::FarAddr header;
};
std::vector<Call> g_calls;
std::deque<int16_t> g_answers;
std::function<void()> g_on_error;

void recording_handler(uint16_t dev, uint16_t code, pc::FarAddr hdr) {
    g_calls.push_back({dev, code, hdr});
    if (g_on_error) g_on_error();
    resume_with_next(g_answers);
}

class Critical : public DosDrive {
protected:
    void SetUp() override {
        DosDrive::SetUp();
        g_calls.clear();
        g_answers.clear();
        // A hook may hold references to locals of the test that set it, so it must be gone before
        // the next test raises an error.
        g_on_error = nullptr;
        // The handler goes in last, since the machine reset in DosDrive::SetUp removes one
        // installed earlier.
        pc::dos_harderr(recording_handler);
    }
    static constexpr uint16_t RW_BIN = pc::DOS_O_RDWR | pc::DOS_O_BINARY;
};

TEST_F(Critical, NotReadyIsRetriedUntilTheFaultIsGone) {
    put("F.DAT", "abc");
    pc::dos_inject_fault({'C', pc::DosFaultKind::NotReady});
    g_answers = {1, 1};
    g_on_error = [] {
        // At the second error the fault is cleared before the answer 1 is given, so that retry
        // succeeds and no third error comes.
        if (g_calls.size() == 2) pc::dos_clear_faults('C');
    };
    int16_t h = pc::dos_open("C:\\F.DAT", RW_BIN);
    EXPECT_GE(h, 0);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].error_code, 2);
    EXPECT_EQ(g_calls[0].device_error & 0xFF, 2);      // drive C
    EXPECT_EQ(g_calls[0].device_error & 0x1800, 0x1800);  // retry and fail allowed
    EXPECT_EQ(pc::peekw(g_calls[0].header.seg, uint16_t(g_calls[0].header.off + 4)) & 0x8000, 0);  // block device
}

// The handler can tell the first error of a DOS call from one that came back on
// retry; a new call starts at 0 again, and so does INT 24h entered outside one.
TEST_F(Critical, HandlerLearnsHowOftenTheCallWasRetried) {
    put("F.DAT", "abc");
    std::vector<int16_t> retries;
    g_on_error = [&retries] { retries.push_back(pc::dos_harderr_retries()); };
    // The last two fields are the operations to let pass and the number of failures. Three
    // failures with three retries give the counts 0, 1, 2 and then success; the next fault has no
    // limit, so its open adds 0, 1 and ends on the answer 3.
    pc::dos_inject_fault({'C', pc::DosFaultKind::GeneralFailure, 0, 3});
    g_answers = {1, 1, 1};
    EXPECT_GE(pc::dos_open("C:\\F.DAT", RW_BIN), 0);
    pc::dos_inject_fault({'C', pc::DosFaultKind::GeneralFailure});
    g_answers = {1, 3};
    EXPECT_EQ(pc::dos_open("C:\\F.DAT", RW_BIN), -1);
    EXPECT_EQ(retries, (std::vector<int16_t>{0, 1, 2, 0, 1}));
    EXPECT_EQ(pc::dos_harderr_retries(), 0);
    pc::Regs r;
    pc::int86(0x24, r);
    EXPECT_EQ(retries.back(), 0);
}

TEST_F(Critical, FailReturnsAnErrorAndChangesNothing) {
    put("F.DAT", "abc");
    int16_t h = pc::dos_open("C:\\F.DAT", RW_BIN);
    ASSERT_GE(h, 0);
    struct Case {
        pc::DosFaultKind kind;
        uint16_t code;
    } cases[] = {{pc::DosFaultKind::WriteProtected, 0}, {pc::DosFaultKind::NotReady, 2},
                 {pc::DosFaultKind::SectorNotFound, 8}, {pc::DosFaultKind::GeneralFailure, 12}};
    for (const Case& c : cases) {
        g_calls.clear();
        // Without a count the fault stays, so dos_write and dos_chsize raise one error each; the
        // empty queue answers 3 both times.
        pc::dos_inject_fault({'C', c.kind});
        EXPECT_EQ(pc::dos_write(h, "xyz", 3), -1);
        EXPECT_EQ(pc::dos_errno, pc::DOS_EINVAL);
        EXPECT_EQ(pc::dos_chsize(h, 0), -1);
        ASSERT_EQ(g_calls.size(), 2u);
        EXPECT_EQ(g_calls[0].error_code, c.code);
        EXPECT_EQ(g_calls[0].device_error & 0x0100, 0x0100);  // a write
        pc::dos_clear_faults('C');
        EXPECT_EQ(get("F.DAT"), "abc");
    }
    // Write protection leaves reading alone.
    pc::dos_inject_fault({'C', pc::DosFaultKind::WriteProtected});
    char buf[3];
    EXPECT_EQ(pc::dos_read(h, buf, 3), 3);
    EXPECT_EQ(pc::dos_creat("C:\\NEW.DAT", pc::DOS_S_IWRITE), -1);
    EXPECT_FALSE(exists("NEW.DAT"));
}

TEST_F(Critical, DiskFullIsAPlainError) {
    int16_t h = pc::dos_creat("C:\\F.DAT", pc::DOS_S_IWRITE);
    pc::dos_inject_fault({'C', pc::DosFaultKind::DiskFull});
    EXPECT_EQ(pc::dos_write(h, "x", 1), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_ENOSPC);
    EXPECT_EQ(pc::dos_chsize(h, 100), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_ENOSPC);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(get("F.DAT"), "");
}

TEST_F(Critical, OnlyTheNthOperationFails) {
    put("F.DAT", "abc");
    int16_t h = pc::dos_open("C:\\F.DAT", RW_BIN);
    uint32_t before = pc::dos_operation_count('C');
    pc::dos_inject_fault({'C', pc::DosFaultKind::GeneralFailure, 2, 1});
    char buf[1];
    EXPECT_EQ(pc::dos_read(h, buf, 1), 1);
    EXPECT_EQ(pc::dos_read(h, buf, 1), 1);
    EXPECT_EQ(pc::dos_read(h, buf, 1), -1);
    EXPECT_EQ(pc::dos_lseek(h, 0, pc::DOS_SEEK_SET), 0);
    // Three reads and the seek make four: the read that failed is counted too, and a seek is an
    // operation though it moves no data.
    EXPECT_EQ(pc::dos_operation_count('C') - before, 4u);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Critical, WithoutAHandlerDosFailsTheCall) {
    pc::reset_machine();
    // The reset also drops the mapping made in SetUp, so C must be put back on the test folder.
    ASSERT_TRUE(pc::dos_map_drive('C', root.string()));
    pc::dos_inject_fault({'C', pc::DosFaultKind::NotReady});
    EXPECT_EQ(pc::dos_open("C:\\F.DAT", RW_BIN | pc::DOS_O_CREAT, pc::DOS_S_IWRITE), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_EINVAL);
}

TEST_F(Critical, TheCallGoesThroughTheVectorTable) {
    static int s_seen = 0;
    s_seen = 0;
    // Replacing vector 0x24 bypasses recording_handler, so g_calls stays empty. The error code
    // arrives in DI, 8 for a sector not found, and AL takes the answer.
    pc::set_vector(0x24, pc::register_native(
                             [](pc::Regs& r) {
                                 s_seen = r.di;
                                 r.al() = 3;
                             },
                             "test int24"));
    pc::dos_inject_fault({'C', pc::DosFaultKind::SectorNotFound});
    EXPECT_EQ(pc::dos_open("C:\\F.DAT", RW_BIN | pc::DOS_O_CREAT, pc::DOS_S_IWRITE), -1);
    EXPECT_EQ(s_seen, 8);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Critical, AVanishedDriveFolderIsNotReady) {
    std::filesystem::path gone = root / "floppy";
    std::filesystem::create_directories(gone);
    ASSERT_TRUE(pc::dos_map_drive('A', gone.string()));
    std::filesystem::remove(gone);
    EXPECT_EQ(pc::dos_open("A:\\X", pc::DOS_O_RDONLY), -1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].error_code, 2);
    EXPECT_EQ(g_calls[0].device_error & 0xFF, 0);  // drive A
}

// Another folder, or a link, put under the drive folder's name is a changed
// disk: every call is not ready (and leaves both folders alone) until the
// drive's own folder is back, and a file opened before is then the one it was.
TEST_F(Critical, AChangedDriveFolderIsNotReadyUntilItsOwnIsBack) {
    namespace fs = std::filesystem;
    const fs::path away = root.string() + ".away", other = root.string() + ".other";
    const std::function<void()> changes[] = {
        [&] { fs::create_directory(root); },                       // another folder
        [&] { fs::create_directory_symlink(other, root); },        // a link to another
        [&] { fs::create_directory_symlink(away, root); },         // a link to the drive's own
    };
    put("OLD.TXT", "old");
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        g_calls.clear();
        fs::create_directories(other);
        int16_t h = pc::dos_open("C:\\OLD.TXT", RW_BIN);
        ASSERT_GE(h, 0);
        fs::rename(root, away);
        changes[i]();
        char buf[4] = {};
        EXPECT_EQ(pc::dos_read(h, buf, 3), -1);  // not ready: the disk is out
        EXPECT_EQ(pc::dos_open("C:\\OLD.TXT", RW_BIN), -1);
        EXPECT_EQ(pc::dos_open("C:\\NEW.TXT", RW_BIN | pc::DOS_O_CREAT, pc::DOS_S_IWRITE), -1);
        EXPECT_EQ(pc::dos_mkdir("C:\\MADE"), -1);
        ASSERT_EQ(g_calls.size(), 4u);
        for (const Call& c : g_calls) EXPECT_EQ(c.error_code, 2);
        EXPECT_FALSE(pc::dos_set_current_dir("C:\\"));
        EXPECT_EQ(pc::dos_host_path("C:\\NEW.TXT"), "");
        EXPECT_TRUE(fs::is_empty(other));
        EXPECT_FALSE(fs::exists(away / "NEW.TXT"));
        fs::remove(root);  // the folder or the link
        fs::rename(away, root);
        EXPECT_EQ(pc::dos_read(h, buf, 3), 3);
        EXPECT_STREQ(buf, "old");
        EXPECT_EQ(pc::dos_close(h), 0);
        EXPECT_EQ(pc::dos_mkdir("C:\\MADE"), 0);
        fs::remove(root / "MADE");
        fs::remove_all(other);
    }
}

// Any one operation of an update may fail; the file then holds what it held
// before that operation, never a mixture.
TEST_F(Critical, AFailedOperationLeavesTheFileAsItWas) {
    const std::string original(300, 'o');
    std::vector<std::function<bool(int16_t)>> steps = {
        [](int16_t h) { return pc::dos_lseek(h, 100, pc::DOS_SEEK_SET) == 100; },
        [](int16_t h) { return pc::dos_write(h, std::string(50, 'n').data(), 50) == 50; },
        [](int16_t h) { return pc::dos_chsize(h, 400) == 0; },
        [](int16_t h) { return pc::dos_chsize(h, 120) == 0; },
        [](int16_t h) {
            char b[64];
            // The write ends at position 150 and the file is 120 long by now, so a good read may
            // give 0; only a negative result means failure.
            return pc::dos_read(h, b, 64) >= 0;
        },
    };
    for (uint32_t n = 0; n <= steps.size(); ++n) {
        put("F.DAT", original);
        int16_t h = pc::dos_open("C:\\F.DAT", RW_BIN);
        ASSERT_GE(h, 0);
        pc::dos_clear_faults();
        // The open above comes before the fault and is not counted. With n = 0 the seek fails,
        // with n = 1 the seek passes and the write fails; the last n lets as many operations pass
        // as there are steps.
        pc::dos_inject_fault({'C', pc::DosFaultKind::GeneralFailure, n, 1});
        for (auto& step : steps) {
            std::string before = get("F.DAT");
            if (!step(h)) {
                EXPECT_EQ(get("F.DAT"), before) << "fault at operation " << n;
                break;
            }
        }
        pc::dos_clear_faults();
        pc::dos_close(h);
    }
}

// The replacement's new name is on the disk only once its folder is synced: a
// sync that fails is the call's hardware error, and a retry syncs again without
// renaming anything twice.
TEST_F(Critical, AFolderSyncThatFailsAfterAReplacementFailsTheCall) {
    for (int16_t answer : {3, 1}) {
        SCOPED_TRACE(answer == 3 ? "fail" : "retry");
        g_calls.clear();
        put("S.$$$", "new");
        put("T.TXT", "old");
        g_answers = {answer};
        int16_t rc;
        {
            test_support::FailingSync eio(root, 1);
            rc = pc::dos_replace("S.$$$", "T.TXT");
        }
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].error_code, 12);  // general failure
        EXPECT_EQ(g_calls[0].device_error & 0x0100, 0x0100);  // writing
        EXPECT_EQ(rc, answer == 3 ? -1 : 0);
        if (answer == 3) {
            EXPECT_EQ(pc::dos_errno, pc::DOS_EINVAL);
        }
        EXPECT_EQ(get("T.TXT"), "new");
        EXPECT_FALSE(exists("S.$$$"));
    }
}

// A real read-only mount is a write-protected disk: a file opens for writing
// all the same, reading goes on, each write and cut asks INT 24h with code 0,
// and once the medium is writable the retry writes to the file the handle has
// open, whatever has become of its name. The mount lives in a mount namespace
// of the test's own.
TEST_F(Critical, AReadOnlyMountIsWriteProtectionUntilItIsWritable) {
    put("F.DAT", "abcdef");
    const std::filesystem::path mounted = test_support::unique_folder("drives");
    if (std::string why = test_support::mount_read_only(root, mounted); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(pc::dos_map_drive('C', mounted.string()));

    int16_t h = pc::dos_open("C:\\F.DAT", RW_BIN);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(g_calls.empty());
    char buf[3];
    EXPECT_EQ(pc::dos_read(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    g_answers = {3, 3};
    EXPECT_EQ(pc::dos_write(h, "XY", 2), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_EINVAL);
    EXPECT_EQ(pc::dos_chsize(h, 2), -1);
    ASSERT_EQ(g_calls.size(), 2u);
    for (const Call& c : g_calls) {
        EXPECT_EQ(c.error_code, 0);
        EXPECT_EQ(c.device_error & 0x0100, 0x0100);  // a write
    }
    EXPECT_EQ(get("F.DAT"), "abcdef");

    g_calls.clear();
    g_answers = {1};
    g_on_error = [&] {
        std::filesystem::rename(root / "F.DAT", root / "G.DAT");
        put("F.DAT", "other");
        ASSERT_EQ(mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0) << std::strerror(errno);
    };
    EXPECT_EQ(pc::dos_write(h, "XY", 2), 2);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(pc::dos_chsize(h, 5), 0);
    EXPECT_EQ(pc::dos_close(h), 0);
    EXPECT_EQ(get("G.DAT"), "abcXY");
    EXPECT_EQ(get("F.DAT"), "other");
    umount2(mounted.c_str(), MNT_DETACH);
}

}  // namespace
