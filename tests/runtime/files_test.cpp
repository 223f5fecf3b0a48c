/*
 * Runs the checked file calls against a temporary drive and compares both their return value and
 * the message box they raise. A table holds one scenario per row: an optional preparation, the
 * call, the expected result and the expected message. One loop runs the rows, queuing a key press
 * before each call and then inspecting the recorded screens. A separate test covers creating over
 * an existing file, where the contents must survive and no box may appear.
 */
#include <functional>

#include "runtime/files.h"
#include "tests/dos/screen_drive_fixture.h"

namespace {

using CheckedFiles = ScreenDrive;

struct Case {
    const char* what;
    // May be null, in which case the loop skips it; it runs after the drive is mapped and before
    // the call.
    std::function<void(TempDrive&)> prepare;
    std::function<int32_t()> call;
    int32_t result;
    int16_t message;  // -1: no box
};

// Opens the same file until DOS refuses, and leaves every handle open so that the caller's next
// open or create finds none free. Returns the last handle obtained, or -1 if there was none; ANY
// must already exist.
int16_t fill_handles() {
    int16_t last = -1;
    for (int i = 0; i < 30; ++i) {
        int16_t h = pc::dos_open("C:\\ANY", pc::DOS_O_RDONLY);
        if (h < 0) break;
        last = h;
    }
    return last;
}

TEST_F(CheckedFiles, FailuresShowTheirMessageAndReturnTheirValue) {
    auto any = [](TempDrive& d) { d.put("ANY", "0123456789"); };
    const Case cases[] = {
        {"open missing", nullptr, [] { return open_file_checked("C:\\NONE.DEF", FILE_OPEN_FLAGS); }, -1, ERR_NOT_FOUND},
        {"open read-only for writing",
         [](TempDrive& d) {
             d.put("RO.DEF", "x");
             chmod((d.root / "RO.DEF").c_str(), 0444);
         },
         [] { return open_file_checked("C:\\RO.DEF", FILE_OPEN_FLAGS); }, -1, ERR_NOT_FOUND},
        {"open without free handles", any,
         [] {
             fill_handles();
             return open_file_checked("C:\\ANY", FILE_OPEN_FLAGS);
         },
         -2, ERR_SYSTEM},
        {"create without free handles", any,
         [] {
             fill_handles();
             return create_file_checked("C:\\NEW.DEF");
         },
         -2, ERR_DRIVE},
        {"create in a missing folder", nullptr, [] { return create_file_checked("C:\\NODIR\\NEW.DEF"); }, -1, ERR_NOT_FOUND},
        {"open a folder", [](TempDrive& d) { d.put("SUB/x", ""); },
         [] { return open_file_checked("C:\\SUB", FILE_OPEN_FLAGS); }, -1, ERR_NOT_FOUND},
        {"close a bad handle", nullptr, [] { return close_file_checked(12); }, -1, ERR_DRIVE},
        {"read a bad handle", nullptr,
         [] {
             char b[4];
             return read_file_checked(12, b, 4);
         },
         -1, ERR_DRIVE},
        {"write to a full disk", any,
         [] {
             int16_t h = open_file_checked("C:\\ANY", FILE_OPEN_FLAGS);
             // Injected after the open, so that the write is the call that meets the full disk.
             pc::dos_inject_fault({'C', pc::DosFaultKind::DiskFull});
             return write_file_checked(h, "abc", 3);
         },
         -1, ERR_DISK_FULL},
        {"write to a read-only handle", any,
         [] {
             int16_t h = open_file_checked("C:\\ANY", pc::DOS_O_RDONLY | FILE_BINARY);
             return write_file_checked(h, "abc", 3);
         },
         -2, ERR_DRIVE},
        {"seek a bad handle", nullptr, [] { return seek_file_checked(12, 0, 0); }, -1, ERR_DRIVE},
        {"seek before the start", any,
         [] {
             int16_t h = open_file_checked("C:\\ANY", FILE_OPEN_FLAGS);
             // ANY holds 10 bytes, so 11 back from its end is position -1.
             return seek_file_checked(h, -11, 2);
         },
         -2, ERR_SYSTEM},
        {"read at the end", any,
         [] {
             int16_t h = open_file_checked("C:\\ANY", FILE_OPEN_FLAGS);
             char b[16];
             // Position 8 of 10 leaves two bytes: the short read returns 2 and raises no box.
             seek_file_checked(h, 8, 0);
             return read_file_checked(h, b, 16);
         },
         2, -1},
        {"seek from the end", any,
         [] {
             int16_t h = open_file_checked("C:\\ANY", FILE_OPEN_FLAGS);
             return seek_file_checked(h, -4, 2);
         },
         6, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier rows leave handles open, some of them all that can be had, so each row needs a
        // fresh start.
        boot(22);
        map();
        if (c.prepare) c.prepare(*this);
        answer({pc::Key::Enter});
        EXPECT_EQ(c.call(), c.result);
        if (c.message < 0) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen_rect(0, message_band()), message_of(c.message));
    }
}

TEST_F(CheckedFiles, CreateKeepsAnExistingFile) {
    put("OLD.DEF", "contents");
    int16_t h = create_file_checked("c:\\old.def");
    ASSERT_GE(h, 0);
    // The ninth byte stays zero and ends the string for the comparison.
    char buf[9] = {};
    EXPECT_EQ(read_file_checked(h, buf, 8), 8);
    EXPECT_STREQ(buf, "contents");
    // The read left the position at 8, the end of the file, so the plus sign is appended without a
    // seek.
    EXPECT_EQ(write_file_checked(h, "+", 1), 1);
    EXPECT_EQ(close_file_checked(h), 0);
    EXPECT_EQ(get("OLD.DEF"), "contents+");
    h = create_file_checked("C:\\NEW.DEF");
    ASSERT_GE(h, 0);
    close_file_checked(h);
    EXPECT_EQ(get("NEW.DEF"), "");
    EXPECT_EQ(pc::dos_access("C:\\NEW.DEF", 2), 0);  // a normal file, not read-only
    EXPECT_TRUE(seen.empty());
}

}  // namespace
