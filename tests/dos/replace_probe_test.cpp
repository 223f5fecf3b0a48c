// What dos_replace_blocker says of a name is what dos_replace then does with
// it: a target it calls replaceable is replaced, any other is refused.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos_fixture.h"

namespace {

namespace fs = std::filesystem;
// Serves as both user and group id, for the files given away and for the child that gives up root.
constexpr uid_t NOBODY = 65534;

// A struct, so that the captureless lambdas of the case table can reach root, put and set_flags
// through a Probe reference.
struct Probe : DosDrive {
    // The host's own immutable or append-only flag; false where the file system refuses it.
    bool set_flags(const fs::path& p, int flags) {
        // O_NONBLOCK keeps the open from waiting if the path is a pipe with no writer.
        int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        // The call sets the whole flag word rather than adding to it, so passing 0 clears
        // immutable and append-only again.
        bool ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    void TearDown() override {
        // Flags go first, because even root cannot delete an immutable or append-only file, nor an
        // entry of a folder so marked. Links are passed over so that nothing they lead to outside
        // the drive is touched.
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (!e.is_symlink() && (e.is_regular_file() || e.is_directory())) set_flags(e.path(), 0);
        DosDrive::TearDown();
    }
};

TEST_F(Probe, SaysWhatStandsInTheWayOfAReplacementAndTheReplacementAgrees) {
    struct Case {
        const char* name;
        const char* target;
        bool (*arrange)(Probe&);  // false: the host cannot make the case
        int16_t verdict;
        // The call is made from a child process without root's rights, since root passes the
        // permission and sticky-folder checks these cases are about.
        bool as_nobody = false;
        // dos_replace itself takes the place of a pipe (a rename over it); only
        // the probe keeps a program from it.
        bool replace_refuses = true;
    };
    const Case cases[] = {
        {"nothing there", "T.TXT", [](Probe&) { return true; }, pc::DOS_REPLACEABLE},
        {"a file", "T.TXT", [](Probe& t) { t.put("T.TXT", "old"); return true; }, pc::DOS_REPLACEABLE},
        {"a link to a file inside the drive", "T.TXT",
         [](Probe& t) { t.put("SUB/REAL.TXT", "old"); return symlink("SUB/REAL.TXT", (t.root / "T.TXT").c_str()) == 0; },
         pc::DOS_REPLACEABLE},
        // dos_replace would put the file where the link leads, but DOS's
        // delete takes the link away and leaves that file.
        {"a link inside the drive to no file", "T.TXT",
         [](Probe& t) { return fs::create_directory(t.root / "SUB") && symlink("SUB/X.TXT", (t.root / "T.TXT").c_str()) == 0; },
         pc::DOS_BLOCKED_ASTRAY, false, false},
        {"a folder", "T.TXT", [](Probe& t) { return fs::create_directory(t.root / "T.TXT"); }, pc::DOS_BLOCKED_FOLDER},
        {"a link to a folder", "T.TXT",
         [](Probe& t) { fs::create_directory(t.root / "SUB"); return symlink("SUB", (t.root / "T.TXT").c_str()) == 0; },
         pc::DOS_BLOCKED_FOLDER},
        {"a pipe", "T.TXT", [](Probe& t) { return mkfifo((t.root / "T.TXT").c_str(), 0666) == 0; }, pc::DOS_BLOCKED_DEVICE,
         false, false},
        {"a link out of the drive", "T.TXT",
         [](Probe& t) {
             std::ofstream(t.root.string() + ".outside") << "theirs";
             return symlink((t.root.string() + ".outside").c_str(), (t.root / "T.TXT").c_str()) == 0;
         },
         pc::DOS_BLOCKED_ASTRAY},
        {"a link to /dev/null", "T.TXT", [](Probe& t) { return symlink("/dev/null", (t.root / "T.TXT").c_str()) == 0; },
         pc::DOS_BLOCKED_ASTRAY},
        {"a link loop", "T.TXT",
         [](Probe& t) {
             // T.TXT leads to U.TXT and back again, so following the link never ends at a file.
             return symlink("U.TXT", (t.root / "T.TXT").c_str()) == 0 && symlink("T.TXT", (t.root / "U.TXT").c_str()) == 0;
         },
         pc::DOS_BLOCKED_ASTRAY},
        {"read-only", "T.TXT", [](Probe& t) { t.put("T.TXT", "old"); return chmod((t.root / "T.TXT").c_str(), 0444) == 0; },
         pc::DOS_BLOCKED_READ_ONLY},
        {"immutable", "T.TXT", [](Probe& t) { t.put("T.TXT", "old"); return t.set_flags(t.root / "T.TXT", FS_IMMUTABLE_FL); },
         pc::DOS_BLOCKED_LOCKED},
        {"append only", "T.TXT", [](Probe& t) { t.put("T.TXT", "old"); return t.set_flags(t.root / "T.TXT", FS_APPEND_FL); },
         pc::DOS_BLOCKED_LOCKED},
        {"in an immutable folder", "SUB\\T.TXT",
         [](Probe& t) { t.put("SUB/T.TXT", "old"); return t.set_flags(t.root / "SUB", FS_IMMUTABLE_FL); },
         pc::DOS_BLOCKED_FOLDER_LOCKED},
        {"another user's file in a sticky folder", "SUB\\T.TXT",
         [](Probe& t) {
             // Mode 0666 lets anyone write the file, so only the sticky bit stands in the way: in
             // such a folder an entry may be removed or renamed over only by its owner, the
             // folder's owner or root. Here both belong to root.
             t.put("SUB/T.TXT", "old");
             return chmod((t.root / "SUB").c_str(), 01777) == 0 && chmod((t.root / "SUB/T.TXT").c_str(), 0666) == 0;
         },
         pc::DOS_BLOCKED_OWNER, true},
        {"one's own file in a sticky folder", "SUB\\T.TXT",
         [](Probe& t) {
             // The same folder, but the file now belongs to the user who replaces it, which the
             // sticky bit allows.
             t.put("SUB/T.TXT", "old");
             return chmod((t.root / "SUB").c_str(), 01777) == 0 && chown((t.root / "SUB/T.TXT").c_str(), NOBODY, NOBODY) == 0;
         },
         pc::DOS_REPLACEABLE, true},
        {"a folder one may not write", "SUB\\T.TXT",
         [](Probe& t) { return fs::create_directory(t.root / "SUB") && chmod((t.root / "SUB").c_str(), 0755) == 0; },
         pc::DOS_BLOCKED_FOLDER_LOCKED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the flags and the folder of the case before, then builds a fresh machine and
        // drive as SetUp does. The TearDown that gtest runs at the end deals with the last case.
        TearDown();
        root.clear();
        pc::reset_machine();
        map();
        if (c.as_nobody && geteuid() != 0) {
            std::printf("skipped \"%s\": it needs root to become another user\n", c.name);
            continue;
        }
        if (!c.arrange(*this)) {
            std::printf("skipped \"%s\": the host's file system cannot make it\n", c.name);
            continue;
        }
        // The scratch file comes after arrange, so a case that cannot be made is skipped before it
        // is written.
        put("S.$$$", "new");
        int16_t verdict = -1, replaced = -1;
        if (c.as_nobody) {
            // The child must be able to rename the scratch file away, so it gets the file and
            // write access to the drive's root. What then blocks it is the case's own arrangement.
            ASSERT_EQ(chown((root / "S.$$$").c_str(), NOBODY, NOBODY), 0);
            ASSERT_EQ(chmod(root.c_str(), 0777), 0);
            // Giving up root cannot be undone, so it happens in a child and the test process keeps
            // its rights for the next cases.
            pid_t pid = fork();
            if (pid == 0) {
                // The group goes first: once the user is no longer root, setgid would be refused.
                // 99 reports that the change itself failed.
                if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(99);
                int16_t v = pc::dos_replace_blocker(c.target);
                // Both answers travel in one exit status: a verdict of 3 with a refused
                // replacement gives 6, read back as 6 / 2 = 3 and 6 % 2 = 0. _exit leaves without
                // running the test program's own exit handlers in the child.
                _exit(v * 2 + (pc::dos_replace("S.$$$", c.target) == 0 ? 1 : 0));
            }
            int st = 0;
            ASSERT_EQ(waitpid(pid, &st, 0), pid);
            ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) != 99);
            verdict = int16_t(WEXITSTATUS(st) / 2);
            replaced = int16_t(WEXITSTATUS(st) % 2);
        } else {
            // The probe is asked first, as a successful replacement changes the very target it
            // judges.
            verdict = pc::dos_replace_blocker(c.target);
            replaced = pc::dos_replace("S.$$$", c.target) == 0;
        }
        EXPECT_EQ(verdict, c.verdict);
        if (!c.replace_refuses) continue;
        EXPECT_EQ(replaced == 1, c.verdict == pc::DOS_REPLACEABLE);
        // A replacement moves the scratch file onto the target, so its name is gone afterwards; a
        // refusal must leave it where it was.
        EXPECT_EQ(exists("S.$$$"), c.verdict != pc::DOS_REPLACEABLE);
    }
}

TEST_F(Probe, ADriveThatFailsCannotTell) {
    put("T.TXT", "old");
    pc::dos_inject_fault({'C', pc::DosFaultKind::NotReady});
    pc::dos_errno = 0;
    // -1 stands apart from the verdicts: the drive could not be asked, which says nothing about
    // whether the target is replaceable.
    EXPECT_EQ(pc::dos_replace_blocker("T.TXT"), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_EINVAL);  // INT 24h failed the call
}

}  // namespace
