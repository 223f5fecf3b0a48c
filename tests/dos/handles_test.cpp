#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "dos_fixture.h"

namespace {

using Handles = DosDrive;
constexpr uint16_t RW_BIN = pc::DOS_O_RDWR | pc::DOS_O_BINARY;

TEST_F(Handles, ReadWriteSeekAndSetLength) {
    int16_t h = pc::dos_open("C:\\F.BIN", RW_BIN | pc::DOS_O_CREAT, pc::DOS_S_IREAD | pc::DOS_S_IWRITE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc::dos_write(h, "0123456789", 10), 10);
    EXPECT_EQ(pc::dos_lseek(h, -3, pc::DOS_SEEK_END), 7);
    char buf[8] = {};
    EXPECT_EQ(pc::dos_read(h, buf, 8), 3);  // short at the end, no error
    EXPECT_STREQ(buf, "789");
    EXPECT_EQ(pc::dos_read(h, buf, 8), 0);
    EXPECT_EQ(pc::dos_lseek(h, -2, pc::DOS_SEEK_CUR), 8);
    EXPECT_EQ(pc::dos_lseek(h, -9, pc::DOS_SEEK_CUR), -1);  // before the start
    EXPECT_EQ(pc::dos_errno, pc::DOS_EINVAL);
    EXPECT_EQ(pc::dos_lseek(h, 0, pc::DOS_SEEK_CUR), 8);    // position kept
    EXPECT_EQ(pc::dos_chsize(h, 12), 0);
    EXPECT_EQ(get("F.BIN"), std::string("0123456789\0\0", 12));
    EXPECT_EQ(pc::dos_chsize(h, 4), 0);
    EXPECT_EQ(pc::dos_close(h), 0);
    EXPECT_EQ(get("F.BIN"), "0123");
    EXPECT_EQ(pc::dos_close(h), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_EBADF);
}

TEST_F(Handles, CreateWithoutTruncationKeepsTheContents) {
    put("OLD.DAT", "keep");
    int16_t h = pc::dos_open("C:\\OLD.DAT", RW_BIN | pc::DOS_O_CREAT, pc::DOS_S_IREAD | pc::DOS_S_IWRITE);
    ASSERT_GE(h, 0);
    pc::dos_close(h);
    EXPECT_EQ(get("OLD.DAT"), "keep");
    h = pc::dos_creat("C:\\OLD.DAT", pc::DOS_S_IWRITE);
    ASSERT_GE(h, 0);
    pc::dos_close(h);
    EXPECT_EQ(get("OLD.DAT"), "");
}

TEST_F(Handles, HostFileWithoutWritePermissionIsReadOnly) {
    put("RO.DAT", "ro");
    chmod((root / "RO.DAT").c_str(), 0444);
    for (uint16_t flags : {uint16_t(RW_BIN), uint16_t(pc::DOS_O_WRONLY), uint16_t(RW_BIN | pc::DOS_O_CREAT)}) {
        pc::dos_errno = 0;
        EXPECT_EQ(pc::dos_open("C:\\RO.DAT", flags, pc::DOS_S_IWRITE), -1);
        EXPECT_EQ(pc::dos_errno, pc::DOS_EACCES);
    }
    EXPECT_EQ(pc::dos_unlink("C:\\RO.DAT"), -1);
    int16_t h = pc::dos_open("C:\\RO.DAT", pc::DOS_O_RDONLY);
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc::dos_write(h, "x", 1), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_EACCES);
    pc::dos_close(h);
    EXPECT_EQ(get("RO.DAT"), "ro");
    // A new file created without write permission is read-only afterwards, yet
    // its creating handle writes.
    h = pc::dos_open("C:\\NEWRO.DAT", RW_BIN | pc::DOS_O_CREAT, pc::DOS_S_IREAD);
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc::dos_write(h, "ab", 2), 2);
    pc::dos_close(h);
    EXPECT_EQ(pc::dos_access("C:\\NEWRO.DAT", 2), -1);
    EXPECT_EQ(pc::dos_access("C:\\NEWRO.DAT", 0), 0);
}

// A FIFO or a socket under a file's name is no file: opening it is refused at
// once instead of waiting for a writer or a reader that never comes.
TEST_F(Handles, OnlyRegularFilesOpenAsFiles) {
    ASSERT_EQ(mkfifo((root / "ZEB.ENV").c_str(), 0666), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock_path = (root / "ZEB.DEF").string();
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EXIT(
        {
            ::alarm(5);  // a call that waits ends the child here, and the test fails
            int wrong = 0;
            for (const char* name : {"C:\\ZEB.ENV", "C:\\zeb.def"})
                for (uint16_t flags : {uint16_t(pc::DOS_O_RDONLY), uint16_t(pc::DOS_O_WRONLY), uint16_t(RW_BIN),
                                       uint16_t(RW_BIN | pc::DOS_O_CREAT | pc::DOS_O_TRUNC)}) {
                    pc::dos_errno = 0;
                    if (pc::dos_open(name, flags, pc::DOS_S_IWRITE) != -1 || pc::dos_errno != pc::DOS_EACCES) ++wrong;
                }
            if (pc::dos_fopen("zeb.env", "r") || pc::dos_fopen("ZEB.DEF", "r+b")) ++wrong;
            // Nor does a search take them for the file it looks for.
            if (pc::dos_searchpath("ZEB.ENV") || pc::dos_searchpath("ZEB.DEF")) ++wrong;
            std::exit(wrong);
        },
        ::testing::ExitedWithCode(0), "");
    ::close(sock);
    struct stat st;
    ASSERT_EQ(::lstat((root / "ZEB.ENV").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Handles, OpenHandlesAreLimitedLikeDos) {
    put("A", "");
    std::vector<int16_t> open;
    for (;;) {
        int16_t h = pc::dos_open("C:\\A", pc::DOS_O_RDONLY);
        if (h < 0) break;
        open.push_back(h);
        ASSERT_LT(open.size(), 100u);
    }
    EXPECT_EQ(open.size(), 15u);  // FILES=20 less the five standard devices
    EXPECT_EQ(open.front(), 5);
    EXPECT_EQ(pc::dos_errno, pc::DOS_EMFILE);
    pc::dos_close(open[3]);
    EXPECT_EQ(pc::dos_open("C:\\A", pc::DOS_O_RDONLY), open[3]);  // the lowest free one again
}

TEST_F(Handles, TextHandlesTranslateLineEnds) {
    int16_t h = pc::dos_open("C:\\T.TXT", pc::DOS_O_RDWR | pc::DOS_O_CREAT | pc::DOS_O_TEXT, pc::DOS_S_IWRITE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(pc::dos_write(h, "a\nb\rc\n", 6), 6);
    pc::dos_close(h);
    EXPECT_EQ(get("T.TXT"), "a\r\nb\rc\r\n");
    put("T.TXT", "a\r\nb\rc\r\n\x1Atrailer");
    h = pc::dos_open("C:\\T.TXT", pc::DOS_O_RDONLY);  // text unless binary is asked for
    char buf[32] = {};
    std::string got;
    int16_t n;
    while ((n = pc::dos_read(h, buf, 2)) > 0) got.append(buf, size_t(n));  // CR LF split across reads
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, "a\nb\rc\n");
    pc::dos_close(h);
}

}  // namespace
