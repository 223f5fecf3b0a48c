// The 8042 keyboard controller: the bytes the keyboard sends wait here and enter
// the output buffer (port 60h, IRQ 1) one at a time.
#include <vector>

#include "pc/detail.h"
#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/ports.h"

namespace pc {

namespace {

// Bytes the keyboard has sent, not yet in the output buffer: those from s_head on.
// Emptied once all are taken, so its room serves every key after the first.
std::vector<uint8_t> s_queue;
size_t s_head = 0;
uint8_t s_output = 0;         // what port 60h reads; it stays until the next byte
bool s_output_full = false;   // set with each byte, cleared when port 60h is read
uint8_t s_port61 = 0;
bool s_pumping = false;

// The next byte enters the output buffer only once the last one was read, as the
// 8042 holds the keyboard off while its buffer is full.
bool latch_next() {
    if (s_output_full || s_head == s_queue.size()) return false;
    s_output = s_queue[s_head++];
    if (s_head == s_queue.size()) {
        s_queue.clear();
        s_head = 0;
    }
    s_output_full = true;
    raise_irq(1);  // inside a keyboard interrupt it waits for the end of that one
    return true;
}

void pump_controller() {
    // The BIOS pumps at every poll, nearly always with nothing to move.
    if (s_pumping || s_output_full || s_head == s_queue.size()) return;
    s_pumping = true;
    struct Done {
        ~Done() { s_pumping = false; }
    } done;
    while (latch_next()) {
    }
}

uint8_t kbc_read(void*, uint16_t port) {
    switch (port) {
        case KBD_DATA: s_output_full = false; return s_output;
        case KBD_CONTROL: return s_port61;
        case KBD_STATUS: return uint8_t(0x14 | (s_output_full ? 0x01 : 0x00));  // unlocked, self-test passed
        default: return 0xFF;
    }
}

void kbc_write(void*, uint16_t port, uint8_t v) {
    if (port == KBD_CONTROL) {
        bool acknowledged = (s_port61 & KBD_ACKNOWLEDGE) && !(v & KBD_ACKNOWLEDGE);
        s_port61 = v;
        if (acknowledged) latch_next();  // the keyboard may send its next byte
    }
    // Commands to the keyboard (KBD_DATA) or controller (KBD_STATUS): nothing of them matters here.
}

}  // namespace

void send_scancodes(const uint8_t* codes, size_t count) {
    s_queue.insert(s_queue.end(), codes, codes + count);
    pump_controller();
}

size_t pending_scancodes() { return s_queue.size() - s_head + (s_output_full ? 1 : 0); }

void detail::pump_keyboard_controller() { pump_controller(); }

void detail::install_keyboard_controller() {
    s_queue.clear();
    s_head = 0;
    s_output = 0;
    s_output_full = false;
    s_port61 = 0;
    s_pumping = false;
    for (uint16_t port : {KBD_DATA, KBD_CONTROL, KBD_STATUS}) claim_port(port, nullptr, kbc_read, kbc_write);
}

}  // namespace pc
