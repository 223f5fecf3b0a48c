/*
 * Checks buffered text and binary streams on drive C by comparing what goes through them with the
 * raw bytes on the host. Files are seeded with put or written through a stream, and get reads them
 * back after the close or exit that flushes them.
 */
#include "dos_fixture.h"

namespace {

using Streams = DosDrive;

TEST_F(Streams, TextLinesGoToDiskWithCrLfAndComeBackWithLf) {
    pc::DosFile* f = pc::dos_fopen("C:\\LINES.TXT", "w");
    ASSERT_NE(f, nullptr);
    // The result counts the characters before translation: "count=42\n" is 9, though 10 bytes
    // reach the disk.
    EXPECT_EQ(pc::dos_fprintf(f, "%s=%d\n", "count", 42), 9);
    EXPECT_EQ(pc::dos_fputs("two\n", f), 0);
    EXPECT_EQ(pc::dos_fclose(f), 0);
    EXPECT_EQ(get("LINES.TXT"), "count=42\r\ntwo\r\n");

    f = pc::dos_fopen("c:\\lines.txt", "r");
    ASSERT_NE(f, nullptr);
    // Room for five characters and the NUL, so "count=42\n" takes two reads.
    char line[6];
    EXPECT_STREQ(pc::dos_fgets(line, sizeof line, f), "count");  // cut at the buffer
    EXPECT_STREQ(pc::dos_fgets(line, sizeof line, f), "=42\n");
    EXPECT_STREQ(pc::dos_fgets(line, sizeof line, f), "two\n");
    EXPECT_EQ(pc::dos_fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(pc::dos_fgetc(f), pc::DOS_EOF);
    pc::dos_fclose(f);
}

TEST_F(Streams, CtrlZEndsATextFileAndAppendGoesBeforeIt) {
    put("Z.TXT", "one\r\n\x1A");
    pc::DosFile* f = pc::dos_fopen("C:\\Z.TXT", "a");
    ASSERT_NE(f, nullptr);
    pc::dos_fputs("two\n", f);
    pc::dos_fclose(f);
    // The old Ctrl-Z is overwritten, and closing adds no new one.
    EXPECT_EQ(get("Z.TXT"), "one\r\ntwo\r\n");
    // The literal is split because "\x1Acd" would read c and d as further hex digits.
    put("Z.TXT", "ab\x1A" "cd");
    f = pc::dos_fopen("C:\\Z.TXT", "r");
    EXPECT_EQ(pc::dos_fgetc(f), 'a');
    EXPECT_EQ(pc::dos_fgetc(f), 'b');
    EXPECT_EQ(pc::dos_fgetc(f), pc::DOS_EOF);
    pc::dos_fclose(f);
    f = pc::dos_fopen("C:\\Z.TXT", "rb");
    std::string all;
    for (int c; (c = pc::dos_fgetc(f)) != pc::DOS_EOF;) all += char(c);
    EXPECT_EQ(all, "ab\x1A" "cd");
    pc::dos_fclose(f);
}

TEST_F(Streams, WriteReplacesAndMissingFilesFail) {
    put("R.TXT", "old contents");
    pc::DosFile* f = pc::dos_fopen("C:\\R.TXT", "w");
    pc::dos_fputc('x', f);
    pc::dos_fclose(f);
    EXPECT_EQ(get("R.TXT"), "x");
    EXPECT_EQ(pc::dos_fopen("C:\\NONE.TXT", "r"), nullptr);
    EXPECT_EQ(pc::dos_errno, pc::DOS_ENOENT);
    // R.TXT exists here, so only the unknown mode can make this fail.
    EXPECT_EQ(pc::dos_fopen("C:\\R.TXT", "q"), nullptr);
}

TEST_F(Streams, ALongTextPassesThroughTheBuffer) {
    std::string text;
    // 2590 characters in all, 2890 on disk once each newline gains a CR.
    for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
    pc::DosFile* f = pc::dos_fopen("C:\\LONG.TXT", "w");
    pc::dos_fputs(text.c_str(), f);
    pc::dos_fclose(f);
    f = pc::dos_fopen("C:\\LONG.TXT", "r");
    std::string back;
    char line[80];
    while (pc::dos_fgets(line, sizeof line, f)) back += line;
    pc::dos_fclose(f);
    EXPECT_EQ(back, text);
}

TEST_F(Streams, ExitFlushesOpenStreams) {
    pc::DosFile* f = pc::dos_fopen("C:\\EXIT.TXT", "w");
    // Nothing closes f, so the bytes checked below get to disk through dos_exit, which ends by
    // throwing ProgramExit.
    pc::dos_fputs("bye\n", f);
    try {
        pc::dos_exit(3);
        FAIL() << "dos_exit returned";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
    EXPECT_EQ(get("EXIT.TXT"), "bye\r\n");
}

}  // namespace
