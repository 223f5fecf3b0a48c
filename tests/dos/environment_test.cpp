/*
 * Checks what a program sees of its surroundings: variables set by the test, a file search over
 * the current directory and PATH, the date, and the break interrupt. SetUp gives a fresh machine
 * with the test folder as C; the tests then add variables, folders and a drive D. Results are
 * compared with fixed values or the host's clock.
 */
#include "dos_fixture.h"

namespace {

using Environment = DosDrive;

TEST_F(Environment, NamesAreFoundWithoutRegardToCase) {
    pc::dos_set_environment("Path", "C:\\BIN");
    EXPECT_STREQ(pc::dos_getenv("PATH"), "C:\\BIN");
    EXPECT_STREQ(pc::dos_getenv("path"), "C:\\BIN");
    EXPECT_EQ(pc::dos_getenv("HOME"), nullptr);  // the host's environment is not the program's
    // An empty value removes the variable.
    pc::dos_set_environment("PATH", "");
    EXPECT_EQ(pc::dos_getenv("PATH"), nullptr);
}

TEST_F(Environment, SearchTriesTheCurrentDirectoryThenPathInOrder) {
    ASSERT_TRUE(pc::dos_map_drive('D', (root / "d").string()) == false);  // a folder must exist
    put("d/x", "");
    ASSERT_TRUE(pc::dos_map_drive('D', (root / "d").string()));
    put("WORK/x", "");
    put("ONE/other", "");
    put("TWO/zeb.env", "");
    put("d/THREE/ZEB.ENV", "");
    ASSERT_TRUE(pc::dos_set_current_dir("C:\\WORK"));
    pc::dos_set_environment("PATH", "Q:\\GONE;C:\\ONE;;C:\\TWO\\;D:THREE");
    EXPECT_STREQ(pc::dos_searchpath("ZEB.ENV"), "C:\\TWO\\zeb.env");
    std::filesystem::remove(root / "TWO/zeb.env");
    EXPECT_STREQ(pc::dos_searchpath("zeb.env"), "D:\\THREE\\ZEB.ENV");
    put("WORK/ZEB.ENV", "");
    EXPECT_STREQ(pc::dos_searchpath("ZEB.ENV"), "C:\\WORK\\ZEB.ENV");
    EXPECT_EQ(pc::dos_searchpath("NONE.DEF"), nullptr);
    EXPECT_EQ(pc::dos_searchpath("ONE"), nullptr);  // a folder is not a match
}

TEST_F(Environment, DateIsTheHostsOrTheFixedOne) {
    pc::DosDate d{};
    pc::dos_set_fixed_date(1999, 12, 31);
    pc::dos_getdate(&d);
    EXPECT_EQ(d.year, 1999);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31);
    pc::Regs r;
    r.ah() = 0x2A;
    pc::int86(0x21, r);
    // AL counts the days from Sunday as 0.
    EXPECT_EQ(r.al(), 5);  // a Friday
    pc::dos_use_host_date();
    pc::dos_getdate(&d);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    EXPECT_EQ(d.year, tm.tm_year + 1900);
    EXPECT_EQ(d.month, tm.tm_mon + 1);
}

TEST_F(Environment, BreakEndsTheProgram) {
    pc::Regs r;
    EXPECT_THROW(pc::int86(0x23, r), pc::ProgramExit);
}

}  // namespace
