// Characters of the host's layout typed on the emulated US keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/encoding.h"
#include "host/typing.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

using pc::Key;

// Writes presses as text, + for down and - for up, so that a failed comparison can be read: Shift
// and A going down give "LeftShift+ A+".
std::string shown(const std::vector<host::KeyEvent::Press>& v) {
    std::string s;
    for (const auto& p : v) s += (s.empty() ? "" : " ") + std::string(pc::key_name(p.key)) + (p.down ? "+" : "-");
    return s;
}

struct Case {
    char32_t c;
    uint8_t flags;  // BIOS shift flags
    const char* presses;
};

// In the flags 0x01 is the right Shift, 0x02 the left and 0x40 Caps Lock. A letter is capital when
// exactly one of Shift and Caps Lock is on; other characters depend on Shift alone. For '!' with
// 0x41 the right Shift is already down and Caps Lock does not matter, so just the 1 key is
// pressed. Whatever was changed is put back afterwards in reverse order.
TEST(Typing, ShiftIsPressedOrLetGoAroundTheKeyAsTheCharacterNeeds) {
    const Case cases[] = {
        {'a', 0x00, "A+ A-"},
        {'A', 0x00, "LeftShift+ A+ A- LeftShift-"},
        {'A', 0x02, "A+ A-"},
        {'a', 0x02, "LeftShift- A+ A- LeftShift+"},
        {'a', 0x03, "LeftShift- RightShift- A+ A- RightShift+ LeftShift+"},
        {'A', 0x40, "A+ A-"},                           // Caps Lock makes it capital
        {'a', 0x40, "LeftShift+ A+ A- LeftShift-"},     // and Shift small again
        {'1', 0x40, "1+ 1-"},                           // Caps Lock leaves digits alone
        {'!', 0x41, "1+ 1-"},
        {'@', 0x00, "LeftShift+ 2+ 2- LeftShift-"},
        {'z', 0x00, "Z+ Z-"},
        {' ', 0x02, "LeftShift- Space+ Space- LeftShift+"},
    };
    for (const Case& c : cases) {
        std::vector<host::KeyEvent::Press> out;
        ASSERT_TRUE(host::char_presses(c.c, c.flags, out)) << char(c.c);
        EXPECT_EQ(shown(out), c.presses) << "'" << char(c.c) << "' flags " << int(c.flags);
    }
}

TEST(Typing, OnlyPrintableAsciiIsTyped) {
    for (char32_t c : {char32_t(0), char32_t('\n'), char32_t(0x7F), char32_t(0xE9), char32_t(0x5361)}) {
        std::vector<host::KeyEvent::Press> out;
        EXPECT_FALSE(host::char_presses(c, 0, out)) << uint32_t(c);
        EXPECT_TRUE(out.empty());
    }
}

// Whatever Shift and Caps Lock the user holds, the BIOS gets the character typed.
TEST(Typing, EveryPrintableCharacterReachesTheBiosUnderEveryShiftState) {
    const std::vector<std::vector<Key>> states = {
        {}, {Key::LeftShift}, {Key::RightShift}, {Key::LeftShift, Key::RightShift}, {Key::CapsLock},
        {Key::CapsLock, Key::RightShift}};
    for (const auto& held : states) {
        for (char32_t c = 0x20; c < 0x7F; ++c) {
            pc::reset_machine();
            // Reading a key from an empty buffer waits in the idle hook. Throwing there ends the
            // test with an error where it would otherwise hang.
            pc::set_idle_hook([] { throw pc::MachineFault("nothing typed"); });
            for (Key k : held) {
                pc::key_event(k, true);
                // Caps Lock switches over on the press and stays on after release, while a Shift
                // counts only as long as it is held.
                if (k == Key::CapsLock) pc::key_event(k, false);
            }
            std::vector<host::KeyEvent::Press> out;
            // The flags are read after the held keys went in, so char_presses works from the state
            // the BIOS itself recorded.
            ASSERT_TRUE(host::char_presses(c, pc::peekb(pc::BIOS_DATA_SEG, pc::BDA_SHIFT_FLAGS), out));
            for (const auto& p : out) pc::key_event(p.key, p.down);
            pc::Regs r;
            r.ah() = 0x00;
            pc::int86(0x16, r);
            EXPECT_EQ(r.al(), uint8_t(c)) << "'" << char(c) << "' with " << held.size() << " held: " << shown(out);
            // One character must leave exactly one keystroke; the Shift changes around it may not
            // add any.
            EXPECT_TRUE(pc::bios_buffer_empty());
        }
    }
}

}  // namespace

namespace {

int s_beeps = 0;
void count_beep() { ++s_beeps; }

uint16_t read_key() {
    pc::Regs r;
    r.ah() = 0x00;
    pc::int86(0x16, r);
    return r.ax;
}

// Keystrokes in the BIOS buffer and held behind it.
size_t keys_waiting() {
    const int head = pc::peekw(pc::BIOS_DATA_SEG, pc::BDA_KBD_HEAD), tail = pc::peekw(pc::BIOS_DATA_SEG, pc::BDA_KBD_TAIL);
    return size_t((tail - head + 32) % 32 / 2) + pc::queued_keystrokes();
}

// What the program does to drop keys typed ahead: read while one is ready.
void flush() {
    for (;;) {
        pc::Regs r;
        r.ah() = 0x01;
        pc::int86(0x16, r);
        if (r.flags & 0x40) return;  // ZF: none ready
        read_key();
    }
}

// Committed text, from the window or the page, is one commit however long: once the
// program has taken one character of it, a flush takes the rest, and a text longer
// than the BIOS buffer arrives whole.
TEST(Typing, CommittedTextIsOneCommitForEveryHost) {
    const struct {
        const char* text;
        size_t before_flush;  // keystrokes waiting once the first character is read
        int beeps;
    } cases[] = {
        {"中华人民共和国万岁", 16, 0},
        {"ABCDEFGHIJKLMNOPQRST", 19, 0},  // beyond the 15 the BIOS buffer holds
        {"卡€片", 2, 1},                  // the euro sign is left out, with one beep
    };
    for (const auto& c : cases) {
        pc::reset_machine();
        pc::set_idle_hook([] { throw pc::MachineFault("nothing typed"); });
        s_beeps = 0;
        ASSERT_TRUE(host::type_text(c.text, count_beep));
        EXPECT_EQ(s_beeps, c.beeps) << c.text;
        if ((read_key() & 0xFF) >= 0xA0) read_key();  // the trail byte of a Chinese character
        EXPECT_EQ(keys_waiting(), c.before_flush) << c.text;
        flush();
        EXPECT_EQ(keys_waiting(), 0u) << "a flush takes the rest of the commit begun: " << c.text;
    }
}

TEST(Typing, APasteLosesTheLineBreakOfALineCopiedWhole) {
    for (const char* text : {"AB\n", "AB\r\n", "AB"}) {
        pc::reset_machine();
        pc::set_idle_hook([] { throw pc::MachineFault("nothing typed"); });
        ASSERT_TRUE(host::type_pasted(text, count_beep));
        EXPECT_EQ(read_key() & 0xFF, 'A');
        EXPECT_EQ(read_key() & 0xFF, 'B');
        EXPECT_EQ(keys_waiting(), 0u) << host::shown_value(text);
    }
}

}  // namespace
