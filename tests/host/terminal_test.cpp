// The host terminal as the DOS console, with standard input and output on pipes:
// escape sequences, GB2312 to UTF-8 with two columns a character, piped keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "host/escape_keys.h"
#include "host/terminal.h"
#include "host/terminal_text.h"
#include "pc/console.h"
#include "pc/machine.h"

namespace {

TEST(TerminalKeys, EscapeSequencesBecomeDosScanCodes) {
    struct Case {
        const char* seq;  // after ESC
        int scan;
    } cases[] = {
        {"[A", 0x48},    {"[B", 0x50},    {"[C", 0x4D},    {"[D", 0x4B},    {"OA", 0x48},   {"[H", 0x47},
        {"[F", 0x4F},    {"[1~", 0x47},   {"[4~", 0x4F},   {"[2~", 0x52},   {"[3~", 0x53},  {"[5~", 0x49},
        {"[6~", 0x51},   {"OP", 0x3B},    {"OS", 0x3E},    {"[15~", 0x3F},  {"[21~", 0x44}, {"[23~", 0x85},
        {"[24~", 0x86},  {"[[A", 0x3B},   {"[[E", 0x3F},   {"[1;5A", 0x8D}, {"[1;3D", 0x9B}, {"[1;2P", 0x54},
        {"[15;5~", 0x62}, {"[24;3~", 0x8C}, {"[Z", 0x0F},  {"n", 0x31},     {"N", 0x31},    {"q", 0x10},
        {"1", 0x78},     {"0", 0x81},     {"=", 0x83},
        // unknown or not yet complete
        {"[9~", -1},     {"!", -1},       {"[", -2},       {"[1;5", -2},    {"O", -2},      {"", -2},
        // numbers no key has, up to the length where an int would overflow
        {"[5555555555~", -1}, {"[1;5555555555A", -1}, {"[1000~", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(host::escape_scan_code(c.seq), c.scan) << c.seq;
}

// What a terminal sends, then a pause, as the bytes the DOS console takes: the
// Linux terminal and the page's both decode through TerminalInput.
TEST(TerminalKeys, TerminalBytesBecomeTheConsoleBytes) {
    struct Case {
        std::string sent;
        bool utf8;
        std::string dos;
    } cases[] = {
        {"\x1b", true, "\x1b"},  // Esc alone, told by the pause
        {"\x1b[A\x1b[1;5A", true, std::string("\0H\0\x8D", 4)},
        {"\x1bx", true, std::string("\0\x2D", 2)},  // Alt+X
        {"\x1b!", true, "\x1b!"},                   // ESC and a key with no Alt code
        {"\x1b\x1b", true, "\x1b\x1b"},
        {"\x1b[9~a", true, "a"},  // a sequence of no key is dropped
        {"\x1b[1;5", true, ""},   // and one the pause cut short
        {"\x7f\n\r5", true, "\b\r\r5"},
        {"\xE5\x8D\xA1\xC3\xA9", true, "\xBF\xA8\xA8\xA6"},  // typed U+5361 and U+00E9 as GB2312
        {"\xF0\x9F\x98\x80z", true, "z"},                    // a character GB2312 lacks is dropped
        {"\xE5\x8D", true, ""},                              // half a character
        {"\xE5\x8D\xA1", false, "\xE5\x8D\xA1"},             // a console of raw bytes takes them as they are
    };
    for (const Case& c : cases) {
        host::TerminalInput in(c.utf8);
        for (char b : c.sent) in.feed(uint8_t(b));
        in.pause();
        std::string got;
        while (in.has_byte()) got += char(in.take());
        EXPECT_EQ(got, c.dos) << testing::PrintToString(c.sent);
    }
}

// Standard input and output on pipes for one test.
class PipedTerminal : public testing::Test {
protected:
    int saved_in = -1, saved_out = -1;
    int to_program = -1, from_program = -1;

    void SetUp() override {
        pc::reset_machine();
        setenv("LC_ALL", "C.UTF-8", 1);
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        saved_in = dup(0);
        saved_out = dup(1);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(out[1]);
        to_program = in[1];
        from_program = out[0];
    }
    void TearDown() override {
        host::stop_terminal();
        dup2(saved_in, 0);
        dup2(saved_out, 1);
        close(saved_in);
        close(saved_out);
        if (to_program >= 0) close(to_program);
        close(from_program);
        unsetenv("LC_ALL");
    }
    // Everything written to the console, after the terminal is let go.
    std::string output() {
        host::stop_terminal();
        dup2(saved_out, 1);
        std::string s;
        char buf[256];
        for (ssize_t n; (n = read(from_program, buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
        return s;
    }
    void out(const std::string& gb) { pc::console_write(gb.data(), gb.size()); }
};

TEST_F(PipedTerminal, Gb2312BecomesUtf8TwoColumnsEachAndControlsPassThrough) {
    ASSERT_EQ(host::start_terminal("utf8"), "");
    out("\xC7\xE0\xBA\xCC [4]\b\b\a\n");  // 青禾, wide already
    out("\xA2\xD9|\xA9\xA4|");            // ① and ─ are narrow on a terminal: padded to two columns
    out("\xC7");                          // a pair split over two writes
    out("\xE0|");
    out("\xC7" "A|\x80|");                // a lead byte without trail, a byte of no character
    EXPECT_EQ(output(), "青禾 [4]\b\b\a\n① |─ |青|?A|?|");
}

TEST_F(PipedTerminal, Gb2312ConsoleGetsTheBytesUnchanged) {
    ASSERT_EQ(host::start_terminal("gb2312"), "");
    out("\xC7\xE0\xA2\xD9\x80\b\n");
    EXPECT_EQ(output(), "\xC7\xE0\xA2\xD9\x80\b\n");
}

TEST_F(PipedTerminal, PipedKeysComeAsTheyAreWithLineFeedAsEnter) {
    ASSERT_EQ(host::start_terminal("utf8"), "");
    std::string keys = "a\x1b[A\n\r\nb";
    ASSERT_EQ(write(to_program, keys.data(), keys.size()), ssize_t(keys.size()));
    close(to_program);
    to_program = -1;
    std::string got;
    for (size_t i = 0; i < 7; ++i) got += char(pc::console_read());
    EXPECT_EQ(got, "a\x1b[A\r\rb");
    EXPECT_THROW(pc::console_read(), pc::MachineFault);  // the input has ended
}

}  // namespace
