// The BIOS side of the keyboard: its buffer, INT 09h, INT 16h, and the input-method
// text held until the buffer may take it.
#include <cstring>
#include <deque>

#include "pc/detail.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

namespace {

// ---- BIOS data area ------------------------------------------------------------

constexpr uint16_t BDA_SHIFT_FLAGS2 = 0x0018;  // keys held: LCtrl, LAlt, SysRq, pause, locks, Ins
constexpr uint16_t BDA_ALT_KEYPAD = 0x0019;    // Alt + keypad digits being composed
constexpr uint16_t BDA_BREAK_FLAG = 0x0071;    // bit 7 after Ctrl+Break
constexpr uint16_t BDA_KBD_FLAGS3 = 0x0096;    // E0/E1 prefix seen, right Ctrl/Alt, 101 keys

constexpr uint8_t SH_RSHIFT = 0x01, SH_LSHIFT = 0x02, SH_CTRL = 0x04, SH_ALT = 0x08;
constexpr uint8_t SH_SCROLL = 0x10, SH_NUM = 0x20, SH_CAPS = 0x40, SH_INSERT = 0x80;
constexpr uint8_t F2_LCTRL = 0x01, F2_LALT = 0x02;
constexpr uint8_t F3_E1 = 0x01, F3_E0 = 0x02, F3_RCTRL = 0x04, F3_RALT = 0x08, F3_101 = 0x10;

uint8_t bda(uint16_t off) { return peekb(BIOS_DATA_SEG, off); }
void set_bda(uint16_t off, uint8_t v) { pokeb(BIOS_DATA_SEG, off, v); }

// Read at every poll: the head and tail words lie side by side in ordinary
// memory, and their two halves compare equal in any byte order.
bool buffer_empty() {
    static_assert(BDA_KBD_TAIL == BDA_KBD_HEAD + 2);
    uint32_t head_tail;
    std::memcpy(&head_tail, detail::g_memory + linear(BIOS_DATA_SEG, BDA_KBD_HEAD), sizeof head_tail);
    return uint16_t(head_tail) == uint16_t(head_tail >> 16);
}

uint16_t buffer_next(uint16_t p) {
    p = uint16_t(p + 2);
    return p >= peekw(BIOS_DATA_SEG, BDA_KBD_END) ? peekw(BIOS_DATA_SEG, BDA_KBD_START) : p;
}

// False when full: the keystroke is lost, as a real BIOS would beep and drop it.
bool buffer_put(uint16_t w) {
    uint16_t tail = peekw(BIOS_DATA_SEG, BDA_KBD_TAIL);
    uint16_t next = buffer_next(tail);
    if (next == peekw(BIOS_DATA_SEG, BDA_KBD_HEAD)) return false;
    pokew(BIOS_DATA_SEG, tail, w);
    pokew(BIOS_DATA_SEG, BDA_KBD_TAIL, next);
    return true;
}

uint16_t buffer_peek() { return peekw(BIOS_DATA_SEG, peekw(BIOS_DATA_SEG, BDA_KBD_HEAD)); }

uint16_t buffer_take() {
    uint16_t head = peekw(BIOS_DATA_SEG, BDA_KBD_HEAD);
    uint16_t w = peekw(BIOS_DATA_SEG, head);
    pokew(BIOS_DATA_SEG, BDA_KBD_HEAD, buffer_next(head));
    return w;
}

void buffer_flush() {
    uint16_t start = peekw(BIOS_DATA_SEG, BDA_KBD_START);
    pokew(BIOS_DATA_SEG, BDA_KBD_HEAD, start);
    pokew(BIOS_DATA_SEG, BDA_KBD_TAIL, start);
}

size_t buffer_free() {
    const uint16_t span = uint16_t(peekw(BIOS_DATA_SEG, BDA_KBD_END) - peekw(BIOS_DATA_SEG, BDA_KBD_START));
    const uint16_t used = uint16_t((peekw(BIOS_DATA_SEG, BDA_KBD_TAIL) + span - peekw(BIOS_DATA_SEG, BDA_KBD_HEAD)) % span);
    return size_t(span - used) / 2 - 1;
}

// ---- keystrokes the buffer cannot take yet ----------------------------------------
//
// Input-method text is held here until nothing waits in the buffer before it and
// the program asks for a key; then as much as fits goes in, a pair never split,
// and the rest follows as the program takes keystrokes. Keys pressed meanwhile
// wait behind it and go in, in the same way, at a later wait. So a flush (reading
// while a key is ready) takes the keys that were waiting and the rest of a commit
// the program has begun to take, but never text committed behind waiting keys.

struct Held {
    uint16_t word;
    bool starts_unit;  // first of one commit, or of a run of keys pressed behind one
    bool text;         // from the input method
};
std::deque<Held> s_held;
bool s_handing_over = false;  // the unit at the front has begun to go into the buffer

void drop_held() {
    s_held.clear();
    s_handing_over = false;
}

// Words of the next keystroke to hand over: a lead byte with scan code 0 and the
// byte after it go together, as read_key takes them.
size_t next_words() {
    const uint16_t w = s_held.front().word;
    const bool lead = w >= 0xA0 && w <= 0xFF;
    return lead && s_held.size() > 1 && !s_held[1].starts_unit ? 2 : 1;
}

// `at_wait`: the program waits for a key with the buffer empty, so the next unit
// may begin; otherwise only the one begun goes on.
void hand_over(bool at_wait) {
    if (at_wait && !s_handing_over && !s_held.empty()) {
        s_held.front().starts_unit = false;
        s_handing_over = true;
    }
    while (s_handing_over) {
        if (s_held.empty() || s_held.front().starts_unit) {
            s_handing_over = false;
            return;
        }
        const size_t n = next_words();
        if (buffer_free() < n) return;
        for (size_t i = 0; i < n; ++i) {
            buffer_put(s_held.front().word);
            s_held.pop_front();
        }
    }
}

// A keystroke of a pressed key: behind held text when there is some; otherwise
// into the buffer, lost when it is full as on the real machine.
void put_typed(uint16_t w) {
    if (s_held.empty()) {
        buffer_put(w);
        return;
    }
    s_held.push_back({w, s_held.back().text, false});
}

// ---- translation tables ----------------------------------------------------------

enum Kind : uint8_t { PLAIN, LETTER, KEYPAD };

// (scan, char) words for the plain, Shift, Ctrl and Alt forms; 0 where the BIOS
// ignores the combination.
struct Forms {
    uint16_t plain, shift, ctrl, alt;
    Kind kind = PLAIN;
};

constexpr Forms letter(uint8_t scan, char lower) {
    uint16_t s = uint16_t(scan << 8);
    return Forms{uint16_t(s | uint8_t(lower)), uint16_t(s | uint8_t(lower - 0x20)), uint16_t(s | uint8_t(lower - 0x60)),
                 s, LETTER};
}
constexpr Forms fkey(uint8_t scan) {  // F1..F10
    return Forms{uint16_t(scan << 8), uint16_t((scan + 0x19) << 8), uint16_t((scan + 0x23) << 8),
                 uint16_t((scan + 0x2D) << 8)};
}
constexpr Forms NONE{0, 0, 0, 0};

constexpr Forms MAIN_KEYS[0x59] = {
    NONE,
    {0x011B, 0x011B, 0x011B, 0x0100},  // 01 Esc
    {0x0231, 0x0221, 0, 0x7800},       // 02 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},  // 03 2 @
    {0x0433, 0x0423, 0, 0x7A00},       // 04 3 #
    {0x0534, 0x0524, 0, 0x7B00},       // 05 4 $
    {0x0635, 0x0625, 0, 0x7C00},       // 06 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 07 6 ^
    {0x0837, 0x0826, 0, 0x7E00},       // 08 7 &
    {0x0938, 0x092A, 0, 0x7F00},       // 09 8 *
    {0x0A39, 0x0A28, 0, 0x8000},       // 0A 9 (
    {0x0B30, 0x0B29, 0, 0x8100},       // 0B 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // 0C - _
    {0x0D3D, 0x0D2B, 0, 0x8300},       // 0D = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // 0E Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // 0F Tab
    letter(0x10, 'q'), letter(0x11, 'w'), letter(0x12, 'e'), letter(0x13, 'r'), letter(0x14, 't'),
    letter(0x15, 'y'), letter(0x16, 'u'), letter(0x17, 'i'), letter(0x18, 'o'), letter(0x19, 'p'),
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},  // 1A [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},  // 1B ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // 1C Enter
    NONE,                              // 1D Ctrl
    letter(0x1E, 'a'), letter(0x1F, 's'), letter(0x20, 'd'), letter(0x21, 'f'), letter(0x22, 'g'),
    letter(0x23, 'h'), letter(0x24, 'j'), letter(0x25, 'k'), letter(0x26, 'l'),
    {0x273B, 0x273A, 0, 0x2700},       // 27 ; :
    {0x2827, 0x2822, 0, 0x2800},       // 28 ' "
    {0x2960, 0x297E, 0, 0x2900},       // 29 ` ~
    NONE,                              // 2A left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},  // 2B \ |
    letter(0x2C, 'z'), letter(0x2D, 'x'), letter(0x2E, 'c'), letter(0x2F, 'v'), letter(0x30, 'b'),
    letter(0x31, 'n'), letter(0x32, 'm'),
    {0x332C, 0x333C, 0, 0x3300},       // 33 , <
    {0x342E, 0x343E, 0, 0x3400},       // 34 . >
    {0x352F, 0x353F, 0, 0x3500},       // 35 / ?
    NONE,                              // 36 right Shift
    {0x372A, 0x372A, 0x9600, 0x3700},  // 37 keypad *
    NONE,                              // 38 Alt
    {0x3920, 0x3920, 0x3920, 0x3920},  // 39 Space
    NONE,                              // 3A Caps Lock
    fkey(0x3B), fkey(0x3C), fkey(0x3D), fkey(0x3E), fkey(0x3F),
    fkey(0x40), fkey(0x41), fkey(0x42), fkey(0x43), fkey(0x44),
    NONE,                                      // 45 Num Lock
    NONE,                                      // 46 Scroll Lock
    {0x4700, 0x4737, 0x7700, 0, KEYPAD},       // 47 keypad 7 / Home
    {0x4800, 0x4838, 0x8D00, 0, KEYPAD},       // 48 keypad 8 / Up
    {0x4900, 0x4939, 0x8400, 0, KEYPAD},       // 49 keypad 9 / PgUp
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},          // 4A keypad -
    {0x4B00, 0x4B34, 0x7300, 0, KEYPAD},       // 4B keypad 4 / Left
    {0x4C00, 0x4C35, 0x8F00, 0, KEYPAD},       // 4C keypad 5
    {0x4D00, 0x4D36, 0x7400, 0, KEYPAD},       // 4D keypad 6 / Right
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},          // 4E keypad +
    {0x4F00, 0x4F31, 0x7500, 0, KEYPAD},       // 4F keypad 1 / End
    {0x5000, 0x5032, 0x9100, 0, KEYPAD},       // 50 keypad 2 / Down
    {0x5100, 0x5133, 0x7600, 0, KEYPAD},       // 51 keypad 3 / PgDn
    {0x5200, 0x5230, 0x9200, 0, KEYPAD},       // 52 keypad 0 / Ins
    {0x5300, 0x532E, 0x9300, 0, KEYPAD},       // 53 keypad . / Del
    NONE,                                      // 54 SysRq
    NONE,                                      // 55
    {0x565C, 0x567C, 0, 0},                    // 56 the 102nd key
    {0x8500, 0x8700, 0x8900, 0x8B00},          // 57 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},          // 58 F12
};

// The keys behind an E0h prefix: the separate cursor block keeps its character
// byte E0h so that programs can tell it from the keypad.
const Forms* e0_forms(uint8_t scan) {
    static constexpr Forms ENTER{0xE00D, 0xE00D, 0xE00A, 0xA600};
    static constexpr Forms DIVIDE{0xE02F, 0xE02F, 0x9500, 0xA400};
    static constexpr Forms CURSOR[] = {
        {0x47E0, 0x47E0, 0x77E0, 0x9700},  // 47 Home
        {0x48E0, 0x48E0, 0x8DE0, 0x9800},  // 48 Up
        {0x49E0, 0x49E0, 0x84E0, 0x9900},  // 49 PgUp
        NONE,
        {0x4BE0, 0x4BE0, 0x73E0, 0x9B00},  // 4B Left
        NONE,
        {0x4DE0, 0x4DE0, 0x74E0, 0x9D00},  // 4D Right
        NONE,
        {0x4FE0, 0x4FE0, 0x75E0, 0x9F00},  // 4F End
        {0x50E0, 0x50E0, 0x91E0, 0xA000},  // 50 Down
        {0x51E0, 0x51E0, 0x76E0, 0xA100},  // 51 PgDn
        {0x52E0, 0x52E0, 0x92E0, 0xA200},  // 52 Ins
        {0x53E0, 0x53E0, 0x93E0, 0xA300},  // 53 Del
    };
    if (scan == 0x1C) return &ENTER;
    if (scan == 0x35) return &DIVIDE;
    if (scan >= 0x47 && scan <= 0x53 && CURSOR[scan - 0x47].plain) return &CURSOR[scan - 0x47];
    return nullptr;
}

int keypad_digit(uint8_t scan) {
    static constexpr int8_t DIGITS[] = {7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0};
    return scan >= 0x47 && scan <= 0x52 ? DIGITS[scan - 0x47] : -1;
}

// ---- INT 09h -------------------------------------------------------------------

enum class After { NOTHING, BREAK, PRINT_SCREEN };

uint8_t s_e1_bytes = 0;  // bytes of the Pause sequence still to come

// A held key's bit in one of the BIOS flag bytes.
void update_flag(uint16_t off, uint8_t mask, bool down) {
    uint8_t f = bda(off);
    set_bda(off, down ? uint8_t(f | mask) : uint8_t(f & ~mask));
}
void update_shift(uint8_t mask, bool down) { update_flag(BDA_SHIFT_FLAGS, mask, down); }

// Ctrl and Alt are down while either of their two keys is.
void update_ctrl_alt() {
    uint8_t f2 = bda(BDA_SHIFT_FLAGS2), f3 = bda(BDA_KBD_FLAGS3);
    update_shift(SH_CTRL, (f2 & F2_LCTRL) || (f3 & F3_RCTRL));
    update_shift(SH_ALT, (f2 & F2_LALT) || (f3 & F3_RALT));
}

// A lock key toggles its state once per press, not on every repeat.
void lock_key(uint8_t state_bit, bool down) {
    if (down && !(bda(BDA_SHIFT_FLAGS2) & state_bit))
        set_bda(BDA_SHIFT_FLAGS, uint8_t(bda(BDA_SHIFT_FLAGS) ^ state_bit));
    update_flag(BDA_SHIFT_FLAGS2, state_bit, down);
}

After process_scan_code(uint8_t code) {
    uint8_t f3 = bda(BDA_KBD_FLAGS3);
    if (code == 0xE0) {
        set_bda(BDA_KBD_FLAGS3, uint8_t(f3 | F3_E0));
        return After::NOTHING;
    }
    if (code == 0xE1) {  // Pause: E1 1D 45 E1 9D C5; this machine does not halt for it
        s_e1_bytes = 2;
        set_bda(BDA_KBD_FLAGS3, uint8_t(f3 | F3_E1));
        return After::NOTHING;
    }
    set_bda(BDA_KBD_FLAGS3, uint8_t(f3 & ~(F3_E0 | F3_E1)));
    if (s_e1_bytes) {
        --s_e1_bytes;
        return After::NOTHING;
    }
    const bool e0 = f3 & F3_E0;
    const bool down = !(code & 0x80);
    const uint8_t scan = code & 0x7F;
    const uint8_t shifts = bda(BDA_SHIFT_FLAGS);

    switch (scan) {
        case 0x2A:
        case 0x36:
            // E0 2A / E0 36 are the keyboard's fake shifts around the cursor block.
            if (!e0) update_shift(scan == 0x2A ? SH_LSHIFT : SH_RSHIFT, down);
            return After::NOTHING;
        case 0x1D:
            if (e0)
                update_flag(BDA_KBD_FLAGS3, F3_RCTRL, down);
            else
                update_flag(BDA_SHIFT_FLAGS2, F2_LCTRL, down);
            update_ctrl_alt();
            return After::NOTHING;
        case 0x38:
            if (e0)
                update_flag(BDA_KBD_FLAGS3, F3_RALT, down);
            else
                update_flag(BDA_SHIFT_FLAGS2, F2_LALT, down);
            update_ctrl_alt();
            // Releasing Alt delivers a code composed on the keypad.
            if (!down && !(bda(BDA_SHIFT_FLAGS) & SH_ALT) && bda(BDA_ALT_KEYPAD)) {
                put_typed(bda(BDA_ALT_KEYPAD));
                set_bda(BDA_ALT_KEYPAD, 0);
            }
            return After::NOTHING;
        case 0x3A: lock_key(SH_CAPS, down); return After::NOTHING;
        case 0x45:
            if (!e0) lock_key(SH_NUM, down);
            return After::NOTHING;
        case 0x46:
            if (down && (shifts & SH_CTRL)) {  // Ctrl+Break (E0 46) or Ctrl+Scroll Lock
                // Everything typed before the break goes, held text included.
                buffer_flush();
                drop_held();
                set_bda(BDA_BREAK_FLAG, 0x80);
                buffer_put(0x0000);
                return After::BREAK;
            }
            if (!e0) lock_key(SH_SCROLL, down);
            return After::NOTHING;
        default: break;
    }

    if (scan == 0x52 && !down) {  // Ins released: the next press toggles again
        set_bda(BDA_SHIFT_FLAGS2, uint8_t(bda(BDA_SHIFT_FLAGS2) & ~SH_INSERT));
        return After::NOTHING;
    }
    if (!down) return After::NOTHING;

    if (scan == 0x53 && (shifts & SH_CTRL) && (shifts & SH_ALT)) throw MachineReset{};

    if (e0 && scan == 0x37) {  // Print Screen
        if (shifts & SH_ALT) return After::NOTHING;  // SysRq
        if (shifts & SH_CTRL) {
            put_typed(0x7200);
            return After::NOTHING;
        }
        return After::PRINT_SCREEN;
    }

    const Forms* forms = nullptr;
    if (e0) {
        forms = e0_forms(scan);
    } else if (scan < sizeof MAIN_KEYS / sizeof MAIN_KEYS[0] && MAIN_KEYS[scan].plain) {
        forms = &MAIN_KEYS[scan];
    }
    if (!forms) return After::NOTHING;

    uint16_t word = 0;
    if (shifts & SH_ALT) {
        int digit = e0 ? -1 : keypad_digit(scan);
        if (digit >= 0) {
            set_bda(BDA_ALT_KEYPAD, uint8_t(bda(BDA_ALT_KEYPAD) * 10 + digit));
            return After::NOTHING;
        }
        word = forms->alt;
    } else if (shifts & SH_CTRL) {
        word = forms->ctrl;
    } else {
        bool shifted = shifts & (SH_LSHIFT | SH_RSHIFT);
        if (forms->kind == LETTER && (shifts & SH_CAPS)) shifted = !shifted;
        if (forms->kind == KEYPAD && (shifts & SH_NUM)) shifted = !shifted;
        word = shifted ? forms->shift : forms->plain;
        if (scan == 0x52 && uint8_t(word) != '0') {  // Ins in its cursor role toggles insert
            if (!(bda(BDA_SHIFT_FLAGS2) & SH_INSERT)) {
                set_bda(BDA_SHIFT_FLAGS, uint8_t(bda(BDA_SHIFT_FLAGS) ^ SH_INSERT));
                set_bda(BDA_SHIFT_FLAGS2, uint8_t(bda(BDA_SHIFT_FLAGS2) | SH_INSERT));
            }
        }
    }
    if (word) put_typed(word);
    return After::NOTHING;
}

void int09(Regs&) {
    uint8_t code = inp(KBD_DATA);
    uint8_t b = inp(KBD_CONTROL);  // acknowledge: pulse bit 7
    outp(KBD_CONTROL, uint8_t(b | KBD_ACKNOWLEDGE));
    outp(KBD_CONTROL, b);
    After after = process_scan_code(code);
    outp(PIC_COMMAND, PIC_END_OF_INTERRUPT);
    Regs r;
    if (after == After::BREAK) int86(0x1B, r);
    if (after == After::PRINT_SCREEN) int86(0x05, r);
}

// ---- INT 16h -------------------------------------------------------------------

void int16(Regs& r) {
    switch (r.ah()) {
        case 0x00:
        case 0x10:
            for (;;) {
                if (!buffer_empty()) {
                    r.ax = buffer_take();
                    hand_over(false);
                    return;
                }
                enable();  // let the keyboard interrupt in while we wait
                detail::pump_keyboard_controller();
                if (buffer_empty()) hand_over(true);
                if (buffer_empty()) run_idle_hook();
            }
        case 0x01:
        case 0x11:
            enable();
            detail::pump_keyboard_controller();
            if (buffer_empty()) {
                r.set_zero(true);
            } else {
                r.ax = buffer_peek();
                r.set_zero(false);
            }
            return;
        case 0x02: r.al() = bda(BDA_SHIFT_FLAGS); return;  // AH as the caller left it
        case 0x12: {
            uint8_t f2 = bda(BDA_SHIFT_FLAGS2), f3 = bda(BDA_KBD_FLAGS3);
            r.al() = bda(BDA_SHIFT_FLAGS);
            r.ah() = uint8_t((f2 & 0x73) | ((f3 & F3_RCTRL) ? 0x04 : 0) | ((f3 & F3_RALT) ? 0x08 : 0) |
                             ((f2 & 0x04) ? 0x80 : 0));
            return;
        }
        case 0x05: r.al() = buffer_put(r.cx) ? 0 : 1; return;
        default: return;
    }
}

}  // namespace


bool store_keystroke(uint16_t scan_char) {
    Regs r;
    r.ah() = 0x05;
    r.cx = scan_char;
    int86(0x16, r);
    return r.al() == 0;
}

size_t type_gb2312(std::string_view bytes) {
    if (bytes.empty()) return 0;
    // With nothing before it, the commit goes in at once, as if the program waited.
    const bool first = s_held.empty() && buffer_empty();
    for (size_t i = 0; i < bytes.size(); ++i) s_held.push_back({uint8_t(bytes[i]), i == 0, true});
    if (first) hand_over(true);
    return bytes.size();
}

bool bios_buffer_empty() { return buffer_empty(); }
size_t queued_keystrokes() { return s_held.size(); }

void detail::install_keyboard() {
    detail::install_keyboard_controller();
    detail::release_all_keys();
    s_e1_bytes = 0;
    drop_held();

    set_bda(BDA_SHIFT_FLAGS, 0);
    set_bda(BDA_SHIFT_FLAGS2, 0);
    set_bda(BDA_ALT_KEYPAD, 0);
    set_bda(BDA_BREAK_FLAG, 0);
    set_bda(BDA_KBD_FLAGS3, F3_101);
    pokew(BIOS_DATA_SEG, BDA_KBD_START, BDA_KBD_BUFFER);
    pokew(BIOS_DATA_SEG, BDA_KBD_END, uint16_t(BDA_KBD_BUFFER + 32));
    buffer_flush();

    set_vector(0x09, register_native(int09, "keyboard interrupt"));
    set_vector(0x16, register_native(int16, "keyboard bios"));
}

}  // namespace pc
