// The keyboard guard in front of the BIOS keyboard interrupt.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "keyboard/keyboard.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/globals.h"

namespace {

using pc::Key;

// A resident program hooked on INT 09h before the guard: counts what reaches it
// and passes it on to the BIOS.
int g_resident_calls = 0;
// Taken from the vector table before the resident hook goes in. Read any later, it would hold the
// hook's own address and the hook would call itself without end.
pc::FarAddr g_bios_int09;

// Each test starts with INT 09h running guard, then resident hook, then BIOS. A key the guard
// swallows leaves g_resident_calls unchanged, and a key it passes raises it.
class Guard : public ::testing::Test {
protected:
    void SetUp() override {
        pc::reset_machine();
        // A read that finds the buffer empty throws here instead of waiting, so a key swallowed by
        // mistake fails the test rather than hanging it.
        pc::set_idle_hook([] { throw pc::MachineFault("read with nothing typed"); });
        test_support::reset_keyboard_globals();
        g_resident_calls = 0;
        g_bios_int09 = pc::get_vector(0x09);
        resident_ = pc::register_native(
            [](pc::Regs& r) {
                ++g_resident_calls;
                pc::far_call(g_bios_int09, r);
            },
            "resident keyboard hook");
        pc::set_vector(0x09, resident_);
        // Both old vectors must be known before the install replaces them, since the tests compare
        // them with what the guard saved and later puts back.
        original_int23_ = pc::get_vector(0x23);
        install_key_guard();
    }
    void TearDown() override { g_key_guard_lock = 0; }

    pc::FarAddr resident_;
    pc::FarAddr original_int23_;
};

// Holds the modifiers in list order, taps the key, then releases them in the same order. An empty
// list is a plain tap. If the tap throws, the modifiers stay down.
void chord(std::initializer_list<Key> held, Key key) {
    for (Key k : held) pc::key_event(k, true);
    pc::tap_key(key);
    for (Key k : held) pc::key_event(k, false);
}

TEST_F(Guard, InstallPutsBothHandlersIntoTheTable) {
    EXPECT_EQ(pc::native_name(pc::get_vector(0x09)), "key guard");
    EXPECT_EQ(pc::native_name(pc::get_vector(0x23)), "null break");
    EXPECT_EQ(g_saved_int09, resident_);
    EXPECT_EQ(g_saved_int23, original_int23_);
    EXPECT_TRUE(pc::interrupts_enabled());
}

TEST_F(Guard, CtrlOrAltWithF7OrF8IsSwallowed) {
    struct Case {
        Key modifier, key;
    } cases[] = {{Key::LeftCtrl, Key::F7}, {Key::RightCtrl, Key::F8}, {Key::LeftAlt, Key::F7},
                 {Key::RightAlt, Key::F8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pc::key_name(c.modifier)) + "+" + std::string(pc::key_name(c.key)));
        g_resident_calls = 0;
        pc::key_event(c.modifier, true);
        // The modifier's own make code passes the guard and is counted, so the count is taken
        // after it and the comparison covers only the function key's two codes.
        int after_modifier = g_resident_calls;
        pc::tap_key(c.key);
        EXPECT_EQ(g_resident_calls, after_modifier) << "make and break codes stop at the guard";
        EXPECT_TRUE(pc::bios_buffer_empty());
        pc::key_event(c.modifier, false);
        // Bits 2 and 3 of the flags are Ctrl and Alt. Both read zero only if the release reached
        // the BIOS as well as the press.
        EXPECT_EQ(pc::peekb(pc::BIOS_DATA_SEG, pc::BDA_SHIFT_FLAGS) & 0x0C, 0) << "the modifier itself passes";
        EXPECT_EQ(pc::pending_scancodes(), 0u) << "the controller was acknowledged";
    }
    // Nothing came through for read_key: the next key read is the one typed now.
    pc::tap_key(Key::Enter);
    // A function key that had leaked through would sit ahead of Enter in the buffer and be
    // returned here instead.
    EXPECT_EQ(read_key(), KEY_ENTER);
}

TEST_F(Guard, SwallowAcknowledgesTheKeyboardAndEndsTheInterrupt) {
    // Pressed before the watch is set, so the recorded traffic belongs to the F7 press alone.
    pc::key_event(Key::LeftCtrl, true);
    std::vector<pc::PortAccess> traffic;
    pc::set_port_watch([&](const pc::PortAccess& a) { traffic.push_back(a); });
    pc::key_event(Key::F7, true);
    pc::set_port_watch(nullptr);
    ASSERT_EQ(traffic.size(), 5u);
    EXPECT_EQ(traffic[0].port, 0x60);
    EXPECT_EQ(traffic[0].value, 0x41);
    EXPECT_EQ(traffic[1].port, 0x61);
    EXPECT_FALSE(traffic[1].write);
    // The acknowledge pulses bit 7 of port 61h and leaves the other bits alone: if 0x30 was read,
    // 0xB0 is written and then 0x30. The last write, 0x20 to port 20h, is the end of interrupt.
    uint8_t b = traffic[1].value;
    EXPECT_TRUE(traffic[2].write && traffic[2].port == 0x61 && traffic[2].value == (b | 0x80));
    EXPECT_TRUE(traffic[3].write && traffic[3].port == 0x61 && traffic[3].value == b);
    EXPECT_TRUE(traffic[4].write && traffic[4].port == 0x20 && traffic[4].value == 0x20);
}

TEST_F(Guard, OtherKeysPass) {
    chord({}, Key::F7);
    EXPECT_EQ(read_key(), KEY_F7);
    pc::key_event(Key::LeftShift, true);
    pc::tap_key(Key::F7);
    EXPECT_EQ(read_key(), KEY_SHIFT_F7) << "Shift is not in the mask";
    pc::key_event(Key::LeftShift, false);
    chord({Key::LeftCtrl}, Key::F6);
    // The high byte is the scan code and the low byte the character, here 0 because these chords
    // make no text.
    EXPECT_EQ(bios_read_key(), 0x6300);
    chord({Key::LeftAlt}, Key::F9);
    EXPECT_EQ(bios_read_key(), 0x7000);
    EXPECT_GT(g_resident_calls, 0);
}

TEST_F(Guard, ChainKeepsTheCallersRegisters) {
    pc::set_vector(0x09, pc::get_vector(0x09));  // still the guard
    // Replaces the address the guard chains to with a handler that wipes every register, so values
    // that survive the call were kept by the guard. The handler ends the interrupt itself because
    // the BIOS is not reached.
    g_saved_int09 = pc::register_native(
        [](pc::Regs& r) {
            r = pc::Regs{};
            r.ax = 0xDEAD;
            pc::outp(0x20, 0x20);
        },
        "clobbering handler");
    pc::Regs r;
    r.ax = 0x1234;
    r.bx = 0x5678;
    r.si = 0x9ABC;
    r.es = 0x4000;
    pc::Regs before = r;
    pc::int86(0x09, r);
    EXPECT_EQ(r.ax, before.ax);
    EXPECT_EQ(r.bx, before.bx);
    EXPECT_EQ(r.si, before.si);
    EXPECT_EQ(r.es, before.es);
}

TEST_F(Guard, LockSwallowsEveryKeyCtrlAltDelIncluded) {
    g_key_guard_lock = 1;
    g_resident_calls = 0;
    // Ctrl+Alt+Del resets the machine only when the BIOS sees all three keys, so no exception
    // means the lock held them back.
    EXPECT_NO_THROW(chord({Key::LeftCtrl, Key::LeftAlt}, Key::Delete));
    for (Key k : {Key::A, Key::Enter, Key::F1, Key::Up}) pc::tap_key(k);
    pc::key_event(Key::LeftShift, true);
    EXPECT_EQ(pc::peekb(pc::BIOS_DATA_SEG, pc::BDA_SHIFT_FLAGS), 0) << "not even the shift flags change";
    pc::key_event(Key::LeftShift, false);
    EXPECT_EQ(g_resident_calls, 0);
    EXPECT_TRUE(pc::bios_buffer_empty());

    g_key_guard_lock = 0;
    pc::tap_key(Key::Esc);
    EXPECT_EQ(read_key(), KEY_ESC);
    chord({Key::LeftCtrl, Key::LeftAlt}, Key::Z);  // Ctrl and Alt are seen again
    // Scan code 0x2C with character 0 is Z under Alt. Had the modifiers been missed, the low byte
    // would be 'z', 0x7A.
    EXPECT_EQ(bios_read_key(), 0x2C00);
}

TEST_F(Guard, WithoutTheLockCtrlAltDelStillResets) {
    pc::key_event(Key::LeftCtrl, true);
    pc::key_event(Key::LeftAlt, true);
    EXPECT_THROW(pc::key_event(Key::Delete, true), pc::MachineReset);
}

TEST_F(Guard, CtrlCAndCtrlBreakDoNotEndTheProgram) {
    // The guard's INT 23h handler lets the read go on past the Ctrl+C, so the next character
    // returned is the x typed after it.
    chord({Key::LeftCtrl}, Key::C);
    pc::tap_key(Key::X);
    EXPECT_EQ(pc::dos_getch(), 'x');
    chord({Key::LeftCtrl}, Key::Pause);  // Break
    pc::tap_key(Key::Y);
    EXPECT_EQ(pc::dos_getch(), 'y');

    remove_key_guard();
    chord({Key::LeftCtrl}, Key::C);
    // The throw comes from the DOS read that finds the Ctrl+C, not from the key press before it.
    EXPECT_THROW(pc::dos_getch(), pc::ProgramExit) << "DOS's own handler ends it";
}

TEST_F(Guard, RemovalPutsTheOriginalVectorsBack) {
    remove_key_guard();
    EXPECT_EQ(pc::get_vector(0x09), resident_);
    EXPECT_EQ(pc::get_vector(0x23), original_int23_);
    EXPECT_TRUE(pc::interrupts_enabled());
    chord({Key::LeftCtrl}, Key::F7);
    EXPECT_EQ(bios_read_key(), 0x6400) << "unguarded, Ctrl+F7 reaches the BIOS";
}

TEST_F(Guard, SecondInstallChangesNothing) {
    install_key_guard();
    // Asserted rather than expected: a guard that had saved its own address would call itself on
    // the next key, so the test must stop before one is typed.
    ASSERT_EQ(g_saved_int09, resident_) << "the guard never chains to itself";
    EXPECT_EQ(g_saved_int23, original_int23_);
    EXPECT_EQ(pc::native_name(pc::get_vector(0x09)), "key guard");
    EXPECT_TRUE(pc::interrupts_enabled());
    pc::tap_key(Key::A);
    EXPECT_EQ(read_key(), 'a');

    // Another program hooked in front of the guard: a further install leaves its hook alone.
    pc::FarAddr guard = pc::get_vector(0x09);
    pc::FarAddr front = pc::register_native([guard](pc::Regs& r) { pc::far_call(guard, r); }, "hook in front");
    pc::set_vector(0x09, front);
    install_key_guard();
    ASSERT_EQ(g_saved_int09, resident_);
    EXPECT_EQ(pc::get_vector(0x09), front);
    pc::tap_key(Key::B);
    EXPECT_EQ(read_key(), 'b');

    // Removal still gives back what the first install found, and a new install works.
    pc::set_vector(0x09, guard);
    // The guard is back at the head of INT 09h by now, with the front hook out of the chain.
    remove_key_guard();
    EXPECT_EQ(pc::get_vector(0x09), resident_);
    EXPECT_EQ(pc::get_vector(0x23), original_int23_);
    install_key_guard();
    EXPECT_EQ(pc::native_name(pc::get_vector(0x09)), "key guard");
    EXPECT_EQ(g_saved_int09, resident_);
    chord({Key::LeftCtrl}, Key::F7);
    EXPECT_TRUE(pc::bios_buffer_empty());
}

TEST_F(Guard, SurvivesAPowerCycle) {
    // Removed before the reset, so the install below starts as a first one. The resident hook is
    // not set again here.
    remove_key_guard();
    pc::reset_machine();
    install_key_guard();
    EXPECT_EQ(pc::native_name(pc::get_vector(0x09)), "key guard");
    pc::key_event(Key::LeftAlt, true);
    pc::tap_key(Key::F8);
    EXPECT_TRUE(pc::bios_buffer_empty());
    remove_key_guard();
}

}  // namespace
