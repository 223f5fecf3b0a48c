// Keys from scan codes through the controller, INT 09h, the BIOS buffer and
// INT 16h up to read_key.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "keyboard/keyboard.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

using pc::Key;

class KeyPath : public ::testing::Test {
protected:
    void SetUp() override {
        pc::reset_machine();
        pc::set_idle_hook([] { throw pc::MachineFault("read with nothing typed"); });
    }
};

// The word at the head of the BIOS buffer, left there.
uint16_t peek_word() {
    pc::Regs r;
    r.ah() = 0x01;
    pc::int86(0x16, r);
    EXPECT_FALSE(r.zero()) << "no keystroke in the buffer";
    return r.ax;
}

void hold(std::initializer_list<Key> keys, bool down) {
    for (Key k : keys) pc::key_event(k, down);
}

struct ChordCase {
    const char* what;
    std::vector<Key> held;
    Key key;
    uint16_t bios_word;
    uint16_t key_code;
};

TEST_F(KeyPath, ChordsGiveTheBiosWordAndTheKeyCode) {
    const ChordCase cases[] = {
        {"a", {}, Key::A, 0x1E61, 0x0061},
        {"Shift+A", {Key::LeftShift}, Key::A, 0x1E41, 0x0041},
        {"Space", {}, Key::Space, 0x3920, KEY_SPACE},
        {"Backspace", {}, Key::Backspace, 0x0E08, uint16_t(KEY_BS)},
        {"Tab", {}, Key::Tab, 0x0F09, uint16_t(KEY_TAB)},
        {"Enter", {}, Key::Enter, 0x1C0D, uint16_t(KEY_ENTER)},
        {"keypad Enter", {}, Key::KpEnter, 0xE00D, uint16_t(KEY_ENTER)},
        {"Esc", {}, Key::Esc, 0x011B, uint16_t(KEY_ESC)},
        {"Shift+Tab is End", {Key::RightShift}, Key::Tab, 0x0F00, 0xFF4F},
        {"Shift+PgDn unraised", {Key::LeftShift}, Key::PageDown, 0x51E0, 0xFF51},
        {"Shift+Ins unraised", {Key::LeftShift}, Key::Insert, 0x52E0, uint16_t(KEY_INS)},
        {"Shift+Del unraised", {Key::LeftShift}, Key::Delete, 0x53E0, uint16_t(KEY_DEL)},
        {"Shift+F10", {Key::LeftShift}, Key::F10, 0x5D00, 0xFF5D},
        {"F1", {}, Key::F1, 0x3B00, uint16_t(KEY_F1)},
        {"F9", {}, Key::F9, 0x4300, uint16_t(KEY_F9)},
        {"Shift+F1", {Key::LeftShift}, Key::F1, 0x5400, uint16_t(KEY_SHIFT_F1)},
        {"Shift+F9", {Key::RightShift}, Key::F9, 0x5C00, uint16_t(KEY_SHIFT_F9)},
        {"Ctrl+H is Backspace", {Key::LeftCtrl}, Key::H, 0x2308, uint16_t(KEY_BS)},
        {"Ctrl+M is Enter", {Key::RightCtrl}, Key::M, 0x320D, uint16_t(KEY_ENTER)},
        {"Ctrl+C", {Key::LeftCtrl}, Key::C, 0x2E03, 0x0003},
        {"Ctrl+A", {Key::LeftCtrl}, Key::A, 0x1E01, uint16_t(KEY_CTRL_A)},
        {"Ctrl+J", {Key::LeftCtrl}, Key::J, 0x240A, uint16_t(KEY_CTRL_J)},
        {"Ctrl+O", {Key::LeftCtrl}, Key::O, 0x180F, uint16_t(KEY_CTRL_O)},
        {"Ctrl+2 is NUL", {Key::LeftCtrl}, Key::Digit2, 0x0300, 0xFF03},
        {"Alt+X", {Key::LeftAlt}, Key::X, 0x2D00, 0xFF2D},
        {"Alt+F7", {Key::RightAlt}, Key::F7, 0x6E00, 0xFF6E},
        {"grey Home", {}, Key::Home, 0x47E0, uint16_t(KEY_HOME)},
        {"grey Up", {}, Key::Up, 0x48E0, uint16_t(KEY_UP)},
        {"grey Left", {}, Key::Left, 0x4BE0, uint16_t(KEY_LEFT)},
        {"grey Right", {}, Key::Right, 0x4DE0, uint16_t(KEY_RIGHT)},
        {"grey Down", {}, Key::Down, 0x50E0, uint16_t(KEY_DOWN)},
        {"Shift+grey Home", {Key::LeftShift}, Key::Home, 0x47E0, uint16_t(KEY_SHIFT_HOME)},
        {"Shift+grey Up", {Key::LeftShift}, Key::Up, 0x48E0, uint16_t(KEY_SHIFT_UP)},
        {"Shift+grey Left", {Key::RightShift}, Key::Left, 0x4BE0, uint16_t(KEY_SHIFT_LEFT)},
        {"Shift+grey Right", {Key::LeftShift}, Key::Right, 0x4DE0, uint16_t(KEY_SHIFT_RIGHT)},
        {"Shift+grey Down", {Key::LeftShift}, Key::Down, 0x50E0, uint16_t(KEY_SHIFT_DOWN)},
        {"Ctrl+grey Right", {Key::LeftCtrl}, Key::Right, 0x74E0, 0xFF74},
        {"Alt+grey Up", {Key::LeftAlt}, Key::Up, 0x9800, 0xFF98},
        {"keypad Left", {}, Key::Kp4, 0x4B00, uint16_t(KEY_LEFT)},
        {"Shift+keypad 4 is a digit", {Key::LeftShift}, Key::Kp4, 0x4B34, '4'},
        {"F12", {}, Key::F12, 0x8600, 0xFF86},
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (Key k : c.held) pc::key_event(k, true);
        pc::tap_key(c.key);
        EXPECT_EQ(peek_word(), c.bios_word);
        EXPECT_EQ(uint16_t(read_key()), c.key_code);
        for (Key k : c.held) pc::key_event(k, false);
        EXPECT_TRUE(pc::bios_buffer_empty());
        EXPECT_EQ(pc::peekb(pc::BIOS_DATA_SEG, pc::BDA_SHIFT_FLAGS) & 0x0F, 0) << "modifier left down";
    }
}

TEST_F(KeyPath, CtrlBreakFlushesTypeAheadAndStoresZero) {
    int breaks = 0;
    pc::set_vector(0x1B, pc::register_native([&](pc::Regs&) { ++breaks; }, "break counter"));
    pc::tap_key(Key::A);
    hold({Key::LeftCtrl}, true);
    pc::tap_key(Key::Pause);
    hold({Key::LeftCtrl}, false);
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(peek_word(), 0x0000);
    EXPECT_EQ(uint16_t(read_key()), 0xFF00);
    EXPECT_TRUE(pc::bios_buffer_empty()) << "the a typed before the break is gone";

    hold({Key::LeftCtrl, Key::LeftShift}, true);
    pc::tap_key(Key::Pause);
    EXPECT_EQ(uint16_t(read_key()), 0xFF40);
}

TEST_F(KeyPath, InputMethodBytesMakeDoubleByteCodes) {
    EXPECT_EQ(pc::type_gb2312("\xB0\xA1"), 2u);
    KeyCode k = read_key();
    EXPECT_EQ(k, -20319);
    EXPECT_EQ(uint16_t(k), 0xB0A1);

    ASSERT_TRUE(pc::store_keystroke(0x009F));
    EXPECT_EQ(read_key(), 0x009F);

    // A0h already starts a pair; the second keystroke is taken as it comes.
    ASSERT_TRUE(pc::store_keystroke(0x00A0));
    pc::tap_key(Key::F1);
    EXPECT_EQ(uint16_t(read_key()), 0xA000);
    EXPECT_TRUE(pc::bios_buffer_empty());
}

// An input-method keystroke has scan code 0, so a lead byte E0h is a character,
// not the mark of the separate cursor block (scan code not 0).
TEST_F(KeyPath, LeadByteE0FromTheInputMethodIsACharacter) {
    for (const char* pair : {"\xE0\xA1", "\xE0\xFE", "\xDF\xFE", "\xE1\xA1"}) {
        SCOPED_TRACE(testing::PrintToString(pair));
        ASSERT_EQ(pc::type_gb2312(pair), 2u);
        pc::tap_key(Key::Space);
        EXPECT_EQ(uint16_t(read_key()), uint16_t(uint8_t(pair[0]) << 8 | uint8_t(pair[1])));
        EXPECT_EQ(read_key(), KEY_SPACE) << "the key after the character is its own";
        EXPECT_TRUE(pc::bios_buffer_empty());
    }
}

// The words in the BIOS buffer, head first.
std::vector<uint16_t> buffer_words() {
    std::vector<uint16_t> words;
    const uint16_t start = pc::peekw(pc::BIOS_DATA_SEG, pc::BDA_KBD_START);
    const uint16_t end = pc::peekw(pc::BIOS_DATA_SEG, pc::BDA_KBD_END);
    const uint16_t tail = pc::peekw(pc::BIOS_DATA_SEG, pc::BDA_KBD_TAIL);
    for (uint16_t p = pc::peekw(pc::BIOS_DATA_SEG, pc::BDA_KBD_HEAD); p != tail;) {
        words.push_back(pc::peekw(pc::BIOS_DATA_SEG, p));
        p = uint16_t(p + 2 >= end ? start : p + 2);
    }
    return words;
}

// "" when no lead byte of the input method waits in the buffer without its trail.
std::string pairs_whole() {
    std::vector<uint16_t> w = buffer_words();
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i] >= 0xA0 && w[i] <= 0xFF && ++i == w.size()) return "a lead byte waits alone";
    return "";
}

// What read_key gives for committed text: bytes below A0h alone, pairs joined.
std::vector<uint16_t> codes_of(const std::string& text) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t c = uint8_t(text[i]);
        codes.push_back(c >= 0xA0 ? uint16_t(c << 8 | uint8_t(text[++i])) : c);
    }
    return codes;
}

const char CHINA[] = "\xD6\xD0\xBB\xAA\xC8\xCB\xC3\xF1\xB9\xB2\xBA\xCD\xB9\xFA";  // 中华人民共和国
const char LONG_LIVE[] = "\xCD\xF2\xCB\xEA";                                              // 万岁

// A commit longer than the buffer: what fits goes in, the rest follows as the
// program takes keys, a pair never split; a key pressed after it comes after it.
TEST_F(KeyPath, LongCommitArrivesWholeAsTheProgramTakesKeys) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += std::string(1, char(0xB0 + i % 40)) + char(0xA1 + i % 90);
    const std::string commits[] = {
        std::string(CHINA) + LONG_LIVE,  // 18 bytes
        std::string("a") + CHINA + LONG_LIVE,   // 15 words fit exactly
        std::string("ab") + CHINA + LONG_LIVE,  // one word free when the pair comes
        hundred,
    };
    for (const std::string& text : commits) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(pc::type_gb2312(text), text.size());
        EXPECT_EQ(pairs_whole(), "");
        pc::tap_key(Key::Enter);
        for (uint16_t want : codes_of(text)) {
            ASSERT_EQ(uint16_t(read_key()), want);
            ASSERT_EQ(pairs_whole(), "");
        }
        EXPECT_EQ(read_key(), KEY_ENTER);
        EXPECT_TRUE(pc::bios_buffer_empty());
        EXPECT_EQ(pc::queued_keystrokes(), 0u);
    }
}

// flush_keyboard drops the keys that wait in the buffer; text committed behind
// them is handed over when the program next waits for a key.
TEST_F(KeyPath, FlushLeavesTextCommittedBehindWaitingKeys) {
    const std::string commits[] = {"\xB0\xA1", std::string(CHINA) + LONG_LIVE};
    for (const std::string& text : commits) {
        SCOPED_TRACE(testing::PrintToString(text));
        for (int i = 0; i < 3; ++i) pc::tap_key(Key::Backspace);
        EXPECT_EQ(pc::type_gb2312(text), text.size());
        pc::tap_key(Key::Enter);
        flush_keyboard();
        EXPECT_EQ(bios_key_ready(), 0);
        for (uint16_t want : codes_of(text)) ASSERT_EQ(uint16_t(read_key()), want);
        EXPECT_EQ(read_key(), KEY_ENTER) << "the key pressed after the text";
        EXPECT_EQ(pc::queued_keystrokes(), 0u);
    }
}

// Once the program has begun to take a commit, a flush takes the rest of it, and
// Ctrl+Break drops whatever was typed before it: nothing of it turns up later.
TEST_F(KeyPath, FlushOrBreakInsideACommitDropsItsRest) {
    const std::string text = std::string(CHINA) + LONG_LIVE;
    ASSERT_EQ(pc::type_gb2312(text), text.size());
    EXPECT_EQ(uint16_t(read_key()), 0xD6D0);
    flush_keyboard();
    EXPECT_EQ(bios_key_ready(), 0);
    EXPECT_EQ(pc::queued_keystrokes(), 0u);

    ASSERT_EQ(pc::type_gb2312(text), text.size());
    pc::tap_key(Key::A);
    pc::key_event(Key::LeftCtrl, true);
    pc::tap_key(Key::Pause);
    pc::key_event(Key::LeftCtrl, false);
    EXPECT_EQ(uint16_t(read_key()), 0xFF00);
    EXPECT_EQ(bios_key_ready(), 0);
    EXPECT_EQ(pc::queued_keystrokes(), 0u);
}

TEST_F(KeyPath, BufferHoldsFifteenKeystrokesAndWraps) {
    for (int round = 0; round < 3; ++round) {  // head and tail pass the end of the ring
        for (uint16_t i = 0; i < 15; ++i) EXPECT_TRUE(pc::store_keystroke(uint16_t(0x1E61 + i)));
        EXPECT_FALSE(pc::store_keystroke(0x3920)) << "the sixteenth does not fit";
        pc::tap_key(Key::B);  // a typed key is dropped as well
        for (uint16_t i = 0; i < 15; ++i) EXPECT_EQ(bios_read_key(), 0x1E61 + i);
        EXPECT_EQ(bios_key_ready(), 0);
        pc::store_keystroke(0x0231);  // move the ring on by one
        EXPECT_EQ(bios_key_ready(), 0x00FF);
        EXPECT_EQ(bios_read_key(), 0x0231);
    }
}

TEST_F(KeyPath, FlushDropsTypeAhead) {
    pc::type_gb2312("abc");
    EXPECT_EQ(bios_key_ready(), 0x00FF);
    flush_keyboard();
    EXPECT_EQ(bios_key_ready(), 0);
    flush_keyboard();  // nothing there: returns at once
    EXPECT_TRUE(pc::bios_buffer_empty());
}

TEST_F(KeyPath, WaitingReadAsksTheHostWithInterruptsOn) {
    int asked = 0;
    pc::set_idle_hook([&] {
        EXPECT_TRUE(pc::interrupts_enabled());
        if (++asked == 3) pc::tap_key(Key::Esc);  // nothing the first two times
    });
    EXPECT_EQ(read_key(), KEY_ESC);
    EXPECT_EQ(asked, 3);
}

TEST_F(KeyPath, ShiftStateAndLocks) {
    hold({Key::LeftShift, Key::RightCtrl}, true);
    EXPECT_EQ(bios_shift_state() & 0xFF, 0x06);
    EXPECT_EQ(bios_shift_state() >> 8, 0x02) << "the high byte is left as the caller had it";
    hold({Key::RightCtrl}, true);
    hold({Key::LeftCtrl}, true);
    hold({Key::RightCtrl}, false);
    EXPECT_EQ(bios_shift_state() & 0x04, 0x04) << "Ctrl stays down while the other Ctrl is";
    hold({Key::LeftShift, Key::LeftCtrl}, false);
    EXPECT_EQ(bios_shift_state() & 0xFF, 0x00);

    // Caps Lock toggles once per press even when the key repeats.
    pc::key_event(Key::CapsLock, true);
    pc::key_event(Key::CapsLock, true);
    pc::key_event(Key::CapsLock, false);
    EXPECT_EQ(bios_shift_state() & 0x40, 0x40);
    pc::tap_key(Key::Q);
    EXPECT_EQ(bios_read_key(), 0x1051);
    hold({Key::LeftShift}, true);
    pc::tap_key(Key::Q);
    EXPECT_EQ(bios_read_key(), 0x1071);
    pc::tap_key(Key::Digit1);
    EXPECT_EQ(bios_read_key(), 0x0221) << "Caps Lock leaves the digit row alone";
    hold({Key::LeftShift}, false);

    pc::tap_key(Key::NumLock);
    pc::tap_key(Key::Kp7);
    EXPECT_EQ(bios_read_key(), 0x4737);
    pc::tap_key(Key::Home);
    EXPECT_EQ(bios_read_key(), 0x47E0) << "the separate block ignores Num Lock";

    pc::tap_key(Key::Insert);
    EXPECT_EQ(bios_shift_state() & 0x80, 0x80);
    EXPECT_EQ(bios_read_key(), 0x52E0);
}

TEST_F(KeyPath, AltKeypadComposesACharacter) {
    hold({Key::LeftAlt}, true);
    for (Key k : {Key::Kp1, Key::Kp7, Key::Kp6}) pc::tap_key(k);
    EXPECT_TRUE(pc::bios_buffer_empty());
    hold({Key::LeftAlt}, false);
    EXPECT_EQ(bios_read_key(), 0x00B0);
}

TEST_F(KeyPath, CtrlAltDelResetsTheMachine) {
    hold({Key::LeftCtrl, Key::RightAlt}, true);
    EXPECT_THROW(pc::key_event(Key::Delete, true), pc::MachineReset);
    pc::reset_machine();
    hold({Key::LeftCtrl}, true);
    pc::tap_key(Key::Delete);  // Ctrl alone: only a key
    EXPECT_EQ(bios_read_key(), 0x93E0);
}

TEST_F(KeyPath, ControllerHoldsBytesWhileInterruptsAreOff) {
    std::vector<pc::PortAccess> traffic;
    pc::set_port_watch([&](const pc::PortAccess& a) { traffic.push_back(a); });
    pc::disable();
    pc::tap_key(Key::A);
    EXPECT_EQ(pc::pending_scancodes(), 2u);
    EXPECT_TRUE(pc::bios_buffer_empty());
    pc::enable();
    EXPECT_EQ(bios_read_key(), 0x1E61);  // nothing lost, and the break code was taken too
    EXPECT_EQ(pc::pending_scancodes(), 0u);
    pc::set_port_watch(nullptr);

    // Each byte: read 60h, pulse bit 7 of 61h, end of interrupt.
    int eoi = 0, reads = 0, acks = 0;
    for (const pc::PortAccess& a : traffic) {
        if (a.port == 0x20 && a.write && a.value == 0x20) ++eoi;
        if (a.port == 0x60 && !a.write) ++reads;
        if (a.port == 0x61 && a.write && (a.value & 0x80)) ++acks;
    }
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(acks, 2);
    EXPECT_EQ(eoi, 2);
}

TEST_F(KeyPath, KeyNamesRoundTrip) {
    for (uint8_t i = 0; i < uint8_t(Key::Count); ++i) {
        Key back{};
        ASSERT_TRUE(pc::key_from_name(pc::key_name(Key(i)), back)) << pc::key_name(Key(i));
        EXPECT_EQ(back, Key(i));
    }
    Key k{};
    EXPECT_TRUE(pc::key_from_name("pagedown", k));
    EXPECT_EQ(k, Key::PageDown);
    EXPECT_FALSE(pc::key_from_name("Hyper", k));
}

}  // namespace
