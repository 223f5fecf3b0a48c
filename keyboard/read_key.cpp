#include "keyboard/keys.h"

#include "pc/pc.h"

namespace {

uint16_t keyboard_service(uint8_t function, bool* waiting = nullptr) {
    pc::Regs r;
    r.ah() = function;
    pc::int86(0x16, r);
    if (waiting) *waiting = !r.zero();
    return r.ax;
}

}  // namespace

uint16_t bios_key_ready() {
    bool waiting = false;
    keyboard_service(0x01, &waiting);
    return waiting ? 0x00FF : 0;
}

uint16_t bios_read_key() { return keyboard_service(0x00); }

uint16_t bios_shift_state() { return keyboard_service(0x02); }

KeyCode read_key() {
    uint16_t k = bios_read_key();
    uint8_t c = uint8_t(k);
    uint8_t scan = uint8_t(k >> 8);
    // Enhanced keyboards mark their separate cursor block with character E0h and
    // the key's scan code; the input method's E0h (a lead byte) has scan code 0.
    if (c == 0xE0 && scan != 0) c = 0;
    if (c == 0) {
        if ((bios_shift_state() & 0x03) && (scan < 0x51 || scan > 0x5D)) scan = uint8_t(scan + 0x40);
        return key_code(uint16_t(0xFF00 | scan));
    }
    if (c >= 0xA0) {
        uint8_t trail = uint8_t(bios_read_key());
        return key_code(uint16_t(c << 8 | trail));
    }
    if (c == 0x08 || c == 0x09 || c == 0x0D || c == 0x1B) return key_code(uint16_t(0xFF00 | c));
    return key_code(c);
}

void flush_keyboard() {
    while (bios_key_ready()) bios_read_key();
}
