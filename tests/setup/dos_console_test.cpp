// The DOS console functions and the command interpreter that setup runs on, in
// this process with a console device of the test's own.
#include <gtest/gtest.h>

#include <deque>

#include "tests/support/setup_harness.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/dos_host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"

namespace setup_test {
namespace {

// The test's end of the console: the device takes keys from the front of the queue, appends every
// byte written to shown, and counts screen clears apart from the text.
struct TestConsole {
    std::deque<int> keys;
    std::string shown;
    int clears = 0;
};

// Each test starts on a reset machine with C: mapped to a fresh folder and made current, so a
// plain "tmp" in a command ends up as c / "TMP". The device's lambdas capture the fixture, so keys
// a test queues after SetUp are seen by the next read.
class DosConsole : public testing::Test {
protected:
    TestConsole con;
    std::filesystem::path c;

    void SetUp() override {
        pc::reset_machine();
        c = fresh_folder("dos_console");
        ASSERT_TRUE(pc::dos_map_drive('C', c.string()));
        ASSERT_TRUE(pc::dos_set_current_dir("C:\\"));
        pc::ConsoleDevice d;
        d.read_byte = [this] {
            // An empty queue answers at once instead of blocking; a test that reads one key too
            // many fails rather than hangs.
            if (con.keys.empty()) return pc::CONSOLE_END;
            int k = con.keys.front();
            con.keys.pop_front();
            return k;
        };
        d.input_ready = [this] { return !con.keys.empty(); };
        d.write = [this](const uint8_t* b, size_t n) { con.shown.append(reinterpret_cast<const char*>(b), n); };
        d.clear = [this] { ++con.clears; };
        pc::set_console_device(d);
    }
};

TEST_F(DosConsole, ReadsWithoutEchoAndWritesDirectly) {
    // The last two bytes are one extended key, a zero and then its scan code, and each byte takes
    // a read of its own.
    con.keys = {'x', 0x00, 0x31};
    EXPECT_EQ(pc::dos_getch(), 'x');
    EXPECT_EQ(pc::dos_getch(), 0x00);
    EXPECT_EQ(pc::dos_getch(), 0x31);
    pc::dos_direct_out('7');
    // The count includes the two backspaces: three visible characters and two controls make 5.
    EXPECT_EQ(pc::dos_printf("[%c]\b\b", '4'), 5);
    EXPECT_EQ(con.shown, "7[4]\b\b");
    pc::Regs r;  // 06h with DL = FFh asks for input without waiting
    r.ah() = 0x06;
    r.dl() = 0xFF;
    pc::int86(0x21, r);
    EXPECT_TRUE(r.zero());
}

TEST_F(DosConsole, CtrlCAndCtrlBreakEndTheProgramThroughInt23h) {
    // The typed character and the break event must end the same way; shown is cleared so the
    // second pass compares only its own output.
    for (int key : {0x03, pc::CONSOLE_BREAK}) {
        con.keys = {key};
        con.shown.clear();
        EXPECT_THROW(pc::dos_getch(), pc::ProgramExit);
        EXPECT_EQ(con.shown, "^C\n");
    }
}

TEST_F(DosConsole, AnInt23hHandlerThatReturnsLetsTheReadStartOver) {
    int breaks = 0;
    // The handler only counts and returns, so the read goes on to the next key and 'y' comes back
    // instead of 03h.
    pc::set_vector(0x23, pc::register_native([&](pc::Regs&) { ++breaks; }, "test int23"));
    con.keys = {0x03, 'y'};
    EXPECT_EQ(pc::dos_getch(), 'y');
    EXPECT_EQ(breaks, 1);
}

TEST_F(DosConsole, EndOfInputStopsTheMachine) { EXPECT_THROW(pc::dos_getch(), pc::MachineFault); }

TEST_F(DosConsole, CopyAndDelWorkOnTheEmulatedDrive) {
    // The length of 20 takes in the literal's closing zero, so the file holds a 1Ah and a zero
    // byte. A copy that stopped at either would come out shorter.
    write_file(c / "AUTOEXEC.BAT", std::string("path c:\\dos\r\n\x1a tail", 20));
    EXPECT_EQ(pc::dos_system("copy c:\\autoexec.bat c:\\autoexec.old > tmp"), 0);
    EXPECT_EQ(read_file(c / "AUTOEXEC.OLD"), read_file(c / "AUTOEXEC.BAT"));  // byte for byte
    // Redirected output gets CR LF in the file, while the same message on the console ends in a
    // bare line feed.
    EXPECT_EQ(read_file(c / "TMP"), "        1 file(s) copied\r\n");
    EXPECT_EQ(pc::dos_system("del tmp"), 0);
    EXPECT_FALSE(has_file(c / "TMP"));
    EXPECT_EQ(con.shown, "");
    EXPECT_EQ(pc::dos_system("  CLS  "), 0);
    EXPECT_EQ(con.clears, 1);
}

TEST_F(DosConsole, FailedCommandsSaySoAndReturnNonZero) {
    write_file(c / "OLD.TXT", "older");
    struct Case {
        const char* command;
        const char* shown;
    } cases[] = {
        {"copy c:\\missing.bat c:\\old.txt", "File not found - C:\\MISSING.BAT\n        0 file(s) copied\n"},
        {"copy old.txt c:\\OLD.TXT", "File cannot be copied onto itself\n        0 file(s) copied\n"},
        {"copy old.txt", "Required parameter missing\n"},
        {"copy *.txt x", "Wildcards are not supported - *.txt\n"},
        {"del missing", "File not found\n"},
        {"format c:", "Bad command or file name\n"},
        {"rm -rf /", "Bad command or file name\n"},
        {"copy old.txt new.txt | more", "Input redirection and pipes are not supported\n"},
        {"copy old.txt >", "Syntax error\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        // shown grows from one command to the next, so it is emptied for the exact comparison
        // below.
        con.shown.clear();
        EXPECT_NE(pc::dos_system(k.command), 0);
        EXPECT_EQ(con.shown, k.shown);
    }
    // OLD.TXT was the target of the failed first copy and of the copy onto itself; neither may
    // truncate it.
    EXPECT_EQ(read_file(c / "OLD.TXT"), "older");
    // The pipe has to be refused before the copy in front of it runs.
    EXPECT_FALSE(has_file(c / "NEW.TXT"));
}

TEST_F(DosConsole, CopyIntoAFolderKeepsTheName) {
    write_file(c / "A.TXT", "a");
    std::filesystem::create_directory(c / "SUB");
    EXPECT_EQ(pc::dos_system("copy a.txt sub"), 0);
    EXPECT_EQ(read_file(c / "SUB" / "A.TXT"), "a");
    EXPECT_EQ(con.shown, "        1 file(s) copied\n");
}

TEST_F(DosConsole, CopyThatRunsOutOfSpaceLeavesNoHalfCopy) {
    write_file(c / "BIG.TXT", std::string(20000, 'x'));
    pc::DosFault f;
    f.kind = pc::DosFaultKind::DiskFull;
    f.after = 4;  // the copy opens both files and writes the first block
    pc::dos_inject_fault(f);
    EXPECT_NE(pc::dos_system("copy big.txt copy.txt"), 0);
    // Both files were already open when the fault struck, so the missing target shows that the
    // failed copy removed it.
    EXPECT_FALSE(has_file(c / "COPY.TXT"));
    EXPECT_EQ(con.shown, "Insufficient disk space\n        0 file(s) copied\n");
}

}  // namespace
}  // namespace setup_test

namespace setup_test {
namespace {

// Without a device of the host's the console reads the BIOS keyboard.
uint16_t bios_store(uint16_t scan_char) {
    // Int 16h function 05h puts a key into the keyboard buffer, scan code in CH and character in
    // CL, and returns 0 in AL when there was room.
    pc::Regs r;
    r.ah() = 0x05;
    r.cx = scan_char;
    pc::int86(0x16, r);
    return r.al();
}

TEST(BiosConsole, ExtendedKeysAndCtrlBreakFromTheBiosKeyboard) {
    pc::reset_machine();
    // Three stored words answer four reads, because 3100h has character 0 and is delivered as 00h
    // and then 31h.
    ASSERT_EQ(bios_store(0x1E61), 0);  // a
    ASSERT_EQ(bios_store(0x3100), 0);  // Alt+N: character 0, scan 31h
    ASSERT_EQ(bios_store(0x0000), 0);  // Ctrl+Break
    EXPECT_EQ(pc::dos_getch(), 'a');
    EXPECT_EQ(pc::dos_getch(), 0x00);
    EXPECT_EQ(pc::dos_getch(), 0x31);
    EXPECT_THROW(pc::dos_getch(), pc::ProgramExit);
}

}  // namespace
}  // namespace setup_test
