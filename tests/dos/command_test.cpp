// The command interpreter's copy on the host files behind the names.
#include <sys/stat.h>

#include "dos_fixture.h"

namespace {

namespace fs = std::filesystem;

using Command = DosDrive;

// Two names for one host file (a hard link, a link inside the drive, a linked
// folder): copying one onto the other is refused before either is touched,
// since opening the copy would empty the file it copies.
TEST_F(Command, CopyOntoTheSameHostFileIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        void (*arrange)(const fs::path& root);
        const char* command;
        const char* also;  // the second name of the file, as the host holds it
    } cases[] = {
        {"hard link", [](const fs::path& r) { fs::create_hard_link(r / "AUTOEXEC.BAT", r / "AUTOEXEC.OLD"); },
         "copy c:\\autoexec.bat c:\\autoexec.old > tmp", "AUTOEXEC.OLD"},
        {"link to the file", [](const fs::path& r) { fs::create_symlink("AUTOEXEC.BAT", r / "AUTOEXEC.OLD"); },
         "copy c:\\autoexec.old c:\\autoexec.bat > tmp", "AUTOEXEC.OLD"},
        {"linked folder", [](const fs::path& r) { fs::create_directory_symlink(".", r / "SAME"); },
         "copy c:\\autoexec.bat c:\\same > tmp", "SAME/AUTOEXEC.BAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remove();
        root.clear();
        map();
        put("AUTOEXEC.BAT", "PATH C:\\\r\nzeb\r\n");
        c.arrange(root);
        struct stat before, after;
        ASSERT_EQ(::lstat((root / c.also).c_str(), &before), 0);
        pc::dos_errno = 0;
        EXPECT_NE(pc::dos_system(c.command), 0);
        EXPECT_EQ(pc::dos_errno, pc::DOS_EACCES);
        EXPECT_EQ(get("AUTOEXEC.BAT"), "PATH C:\\\r\nzeb\r\n");
        ASSERT_EQ(::lstat((root / c.also).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(get("TMP"), "File cannot be copied onto itself\r\n        0 file(s) copied\r\n");
    }
}

TEST_F(Command, CopyOntoAnotherFileWithTheSameContentsStillCopies) {
    put("A.TXT", "same");
    put("B.TXT", "same");
    EXPECT_EQ(pc::dos_system("copy a.txt b.txt > tmp"), 0);
    EXPECT_EQ(get("B.TXT"), "same");
    EXPECT_EQ(get("TMP"), "        1 file(s) copied\r\n");
}

}  // namespace
