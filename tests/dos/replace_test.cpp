/*
 * Checks dos_replace, which moves a scratch file into the place of a target on the same drive, and
 * dos_commit. Success must leave the new contents under the target's name and no scratch file; a
 * refusal, a drive fault or a loss of power must leave what was there. The tests lay out the
 * files, make the call and read the host files again.
 */
#include <signal.h>
#include <sys/stat.h>

#include "dos_fixture.h"

namespace {

using Replace = DosDrive;

TEST_F(Replace, TakesTheTargetsPlaceWhetherOrNotItExists) {
    put("NEW.$$$", "new");
    put("FILE.TXT", "old");
    EXPECT_EQ(pc::dos_replace("C:\\NEW.$$$", "C:\\file.txt"), 0);
    EXPECT_EQ(get("FILE.TXT"), "new");
    EXPECT_FALSE(exists("NEW.$$$"));
    put("NEW.$$$", "first");
    EXPECT_EQ(pc::dos_replace("NEW.$$$", "OTHER.TXT"), 0);
    EXPECT_EQ(get("OTHER.TXT"), "first");
}

TEST_F(Replace, RefusesWhatDeletionWouldRefuseAndLeavesBothFiles) {
    struct Case {
        const char* what;
        void (*arrange)(Replace&);
        const char* scratch;
        const char* target;
        int err;
    };
    const Case cases[] = {
        {"read-only target", [](Replace& t) { t.put("T.TXT", "old"); chmod((t.root / "T.TXT").c_str(), 0444); }, "S.$$$", "T.TXT", pc::DOS_EACCES},
        {"folder target", [](Replace& t) { std::filesystem::create_directory(t.root / "T.TXT"); }, "S.$$$", "T.TXT", pc::DOS_EACCES},
        {"no scratch", [](Replace&) {}, "NONE.$$$", "T.TXT", pc::DOS_ENOENT},
        {"root target", [](Replace&) {}, "S.$$$", "C:\\", pc::DOS_EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, since the read-only T.TXT or the folder of that name would
        // spoil the next.
        remove();
        root.clear();
        map();
        put("S.$$$", "new");
        c.arrange(*this);
        pc::dos_errno = 0;
        EXPECT_EQ(pc::dos_replace(c.scratch, c.target), -1);
        EXPECT_EQ(pc::dos_errno, c.err);
        EXPECT_EQ(get("S.$$$"), "new");
    }
}

TEST_F(Replace, AnotherDriveIsRefused) {
    // A second folder as D. TearDown removes only the fixture's own, so d is removed at the end of
    // the test.
    TempDrive d;
    d.map('D');
    put("S.$$$", "new");
    EXPECT_EQ(pc::dos_replace("C:\\S.$$$", "D:\\T.TXT"), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_EACCES);
    EXPECT_EQ(get("S.$$$"), "new");
    d.remove();
}

TEST_F(Replace, ADriveFaultLeavesTheOldFileAndTheScratchFile) {
    put("S.$$$", "new");
    put("T.TXT", "old");
    pc::dos_inject_fault({'C', pc::DosFaultKind::WriteProtected});
    EXPECT_EQ(pc::dos_replace("S.$$$", "T.TXT"), -1);
    EXPECT_EQ(get("T.TXT"), "old");
    EXPECT_EQ(get("S.$$$"), "new");
}

TEST_F(Replace, CommitCountsAsAnOperationAndFailsOnABadHandle) {
    int16_t h = pc::dos_open("C:\\F.BIN", pc::DOS_O_RDWR | pc::DOS_O_CREAT | pc::DOS_O_BINARY, pc::DOS_S_IWRITE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc::dos_write(h, "abc", 3), 3);
    uint32_t before = pc::dos_operation_count('C');
    EXPECT_EQ(pc::dos_commit(h), 0);
    EXPECT_EQ(pc::dos_operation_count('C'), before + 1);
    // Only the next operation fails, so dos_close below meets no fault.
    pc::dos_inject_fault({'C', pc::DosFaultKind::GeneralFailure, 0, 1});
    EXPECT_EQ(pc::dos_commit(h), -1);  // no handler: DOS fails the call
    pc::dos_close(h);
    EXPECT_EQ(pc::dos_commit(h), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_EBADF);
    EXPECT_EQ(get("F.BIN"), "abc");
}

TEST_F(Replace, PowerOffKillsBeforeTheOperationReachesTheDisk) {
    put("S.$$$", "new");
    put("T.TXT", "old");
    EXPECT_EXIT(
        {
            pc::dos_inject_fault({'C', pc::DosFaultKind::PowerOff, 1, 1});
            pc::dos_access("T.TXT", 0);        // passes
            pc::dos_replace("S.$$$", "T.TXT");  // the power goes
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(get("T.TXT"), "old");
    EXPECT_EQ(get("S.$$$"), "new");
}

}  // namespace
