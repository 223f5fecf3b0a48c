/*
 * Checks how DOS names are turned into host paths below a temporary folder mapped as drive C. Each
 * test lays out host files with put, passes DOS names to the pc:: calls, and judges the result by
 * the return value, by dos_errno or by looking at the host folder again. The DosDrive fixture
 * resets the machine and maps the folder before each test, so the current directory and the files
 * of one test do not reach the next.
 */
#include <unistd.h>

#include <algorithm>

#include "dos_fixture.h"

namespace {

using Names = DosDrive;

TEST_F(Names, MatchExistingNamesWithoutRegardToCase) {
    put("Cards/lower.txt", "abc");
    // The second name enters cards, stays there, climbs back to the root and enters CARDS again.
    // In the fourth, the two ".." at the root stay at the root. The last is relative to the root,
    // and its trailing dot is dropped.
    for (const char* name : {"C:\\CARDS\\LOWER.TXT", "c:/cards/Lower.Txt", "\\cards\\.\\..\\CARDS\\lower.txt",
                             "C:\\..\\..\\CARDS\\LOWER.TXT", "cards\\lower.txt."}) {
        int16_t h = pc::dos_open(name, pc::DOS_O_RDONLY | pc::DOS_O_BINARY);
        ASSERT_GE(h, 0) << name;
        char buf[4] = {};
        // Asking for 4 gets the file's 3 bytes, so the zero in buf[3] stays and ends the string.
        EXPECT_EQ(pc::dos_read(h, buf, 4), 3);
        EXPECT_STREQ(buf, "abc");
        pc::dos_close(h);
    }
}

// Host names that differ only in case: every call takes the same one, the
// upper-case spelling if there is one, else the first in byte order, whatever
// the spelling of the DOS name.
TEST_F(Names, OneOfSeveralSpellingsIsTakenWhateverTheNamesCase) {
    struct Case {
        std::vector<std::string> host;  // the first is the one to be taken
        std::vector<const char*> names;
    } cases[] = {
        {{"ZEB.ENV", "zeb.env", "Zeb.Env"}, {"zeb.env", "ZEB.ENV", "Zeb.Env", "zEB.eNV"}},
        {{"Zeb.env", "zeb.env", "zEB.ENV"}, {"zeb.env", "zEB.ENV", "ZEB.ENV"}},
        {{"DIR/F", "Dir/F", "dir/F"}, {"dir\\f", "Dir\\F", "DIR\\F"}},
    };
    for (const Case& c : cases) {
        // A new folder for each case, or the spellings of the case before would still be there to
        // match. The last one stays mapped for the delete after the loop.
        remove();
        root.clear();
        map();
        // Each file holds its own host name, so the bytes read back tell which spelling was
        // opened.
        for (const std::string& h : c.host) put(h, h);
        for (const char* name : c.names) {
            SCOPED_TRACE(name);
            int16_t h = pc::dos_open(name, pc::DOS_O_RDONLY | pc::DOS_O_BINARY);
            ASSERT_GE(h, 0);
            char buf[16] = {};
            pc::dos_read(h, buf, sizeof buf - 1);
            pc::dos_close(h);
            EXPECT_EQ(std::string(buf), c.host.front());
            // The search gives the host's spelling, not the caller's: "dir\f" comes back as
            // "C:\DIR\F".
            const char* found = pc::dos_searchpath(name);
            ASSERT_NE(found, nullptr);
            std::string dos = "C:\\" + c.host.front();
            std::replace(dos.begin(), dos.end(), '/', '\\');
            EXPECT_EQ(std::string(found), dos);
        }
    }
    // Deleting takes the same one.
    ASSERT_EQ(pc::dos_unlink("dir\\f"), 0);
    EXPECT_FALSE(exists("DIR/F"));
    EXPECT_TRUE(exists("Dir/F"));
}

TEST_F(Names, NewFilesAndFoldersAreUpperCase) {
    // Makes the mixed-case folder, whose spelling must survive: only the parts newly made below
    // it, SUB and NEW.DAT, turn upper-case.
    put("Cards/keep", "");
    ASSERT_EQ(pc::dos_mkdir("c:\\cards\\sub"), 0);
    int16_t h = pc::dos_creat("c:\\cards\\sub\\new.dat", pc::DOS_S_IREAD | pc::DOS_S_IWRITE);
    ASSERT_GE(h, 0);
    pc::dos_close(h);
    EXPECT_TRUE(exists("Cards/SUB/NEW.DAT"));
}

TEST_F(Names, RelativeNamesFollowTheDrivesCurrentDirectory) {
    put("WORK/A.TXT", "w");
    put("A.TXT", "r");
    ASSERT_TRUE(pc::dos_set_current_dir("C:\\work"));
    EXPECT_EQ(pc::dos_current_dir(), "C:\\WORK");
    char c = 0;
    // A drive letter with no backslash after it starts from the current directory, so this is
    // WORK\A.TXT with "w" and not the root's file with "r".
    int16_t h = pc::dos_open("C:A.TXT", pc::DOS_O_RDONLY);
    ASSERT_GE(h, 0);
    pc::dos_read(h, &c, 1);
    EXPECT_EQ(c, 'w');
    pc::dos_close(h);
    h = pc::dos_open("..\\A.TXT", pc::DOS_O_RDONLY);
    ASSERT_GE(h, 0);
    pc::dos_read(h, &c, 1);
    EXPECT_EQ(c, 'r');
    pc::dos_close(h);
}

TEST_F(Names, NothingOutsideTheDriveIsReached) {
    std::filesystem::path outside = root.parent_path() / (root.filename().string() + "-out");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "SECRET") << "x";
    std::filesystem::create_symlink(outside / "SECRET", root / "LINK");
    // As ".." stops at the drive's root, this names a folder inside the drive that does not exist,
    // not the neighbour on the host.
    const std::string escape = "C:\\..\\" + outside.filename().string() + "\\SECRET";
    EXPECT_LT(pc::dos_open(escape.c_str(), pc::DOS_O_RDONLY), 0);
    EXPECT_LT(pc::dos_open("C:\\LINK", pc::DOS_O_RDONLY), 0);
    EXPECT_EQ(pc::dos_errno, pc::DOS_ENOENT);
    // A linked folder on the way takes no new name out of the drive either.
    std::filesystem::create_directory_symlink(outside, root / "DIRLINK");
    EXPECT_LT(pc::dos_open("C:\\DIRLINK\\NEW.TXT", pc::DOS_O_WRONLY | pc::DOS_O_CREAT, pc::DOS_S_IWRITE), 0);
    EXPECT_NE(pc::dos_mkdir("C:\\DIRLINK\\NEWDIR"), 0);
    EXPECT_NE(pc::dos_system("copy C:\\LINK C:\\DIRLINK\\COPY.TXT"), 0);
    EXPECT_EQ(pc::dos_host_path("C:\\DIRLINK\\NEW.TXT"), "");
    // A failed call could still have left something behind, so the outside folder itself is looked
    // at.
    EXPECT_FALSE(std::filesystem::exists(outside / "NEW.TXT"));
    EXPECT_FALSE(std::filesystem::exists(outside / "NEWDIR"));
    EXPECT_FALSE(std::filesystem::exists(outside / "COPY.TXT"));
    // This folder lies beside the drive's root, not in it, so the test removes it itself. The
    // checks above are EXPECTs, which let a failing run get here too.
    std::filesystem::remove_all(outside);
}

TEST_F(Names, BadDrivesNamesAndFoldersFail) {
    struct Case {
        const char* name;
        uint16_t flags;
        int err;
    } cases[] = {
        {"Q:\\X.TXT", pc::DOS_O_RDONLY, pc::DOS_ENOENT},                     // unmapped drive
        {"C:\\NOPE\\X.TXT", pc::DOS_O_RDWR | pc::DOS_O_CREAT, pc::DOS_ENOENT},  // missing folder
        {"C:\\MISSING.TXT", pc::DOS_O_RDONLY, pc::DOS_ENOENT},
        {"C:\\A?.TXT", pc::DOS_O_RDWR | pc::DOS_O_CREAT, pc::DOS_ENOENT},       // wildcard in a name
        {"C:\\DIR", pc::DOS_O_RDONLY, pc::DOS_EACCES},                        // a folder is no file
        {"C:\\", pc::DOS_O_RDONLY, pc::DOS_EACCES},
    };
    put("DIR/x", "");
    for (const Case& c : cases) {
        // Cleared so that the code left by the case before cannot pass for this one's.
        pc::dos_errno = 0;
        EXPECT_EQ(pc::dos_open(c.name, c.flags, pc::DOS_S_IWRITE), -1) << c.name;
        EXPECT_EQ(pc::dos_errno, c.err) << c.name;
    }
    EXPECT_FALSE(pc::dos_set_current_dir("C:\\NOPE"));
    EXPECT_FALSE(pc::dos_set_current_dir("Q:\\"));
}

TEST_F(Names, HostPathOfANameToBeCreated) {
    put("Data/x", "");
    // Parts that exist keep the host's spelling (Data), and the missing last part is upper-cased.
    // The root is compared in canonical form, since the path comes back with links resolved.
    EXPECT_EQ(pc::dos_host_path("c:\\data\\new.txt"), (std::filesystem::canonical(root) / "Data/NEW.TXT").string());
    EXPECT_EQ(pc::dos_host_path("c:\\none\\new.txt"), "");
}

}  // namespace

namespace {

TEST_F(Names, RenameAndDeleteWorkOnDosNames) {
    put("Old.txt", "x");
    put("TAKEN", "y");
    EXPECT_EQ(pc::dos_rename("c:\\old.txt", "C:\\TAKEN"), -1);  // the new name must be free
    EXPECT_EQ(pc::dos_errno, pc::DOS_EACCES);
    ASSERT_EQ(pc::dos_rename("c:\\old.txt", "c:\\new.txt"), 0);
    EXPECT_EQ(get("NEW.TXT"), "x");
    EXPECT_EQ(pc::dos_unlink("C:\\new.TXT"), 0);
    EXPECT_FALSE(exists("NEW.TXT"));
    // The second delete finds no name left, which is a different error from the taken name above.
    EXPECT_EQ(pc::dos_unlink("C:\\new.TXT"), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_ENOENT);
}

}  // namespace
