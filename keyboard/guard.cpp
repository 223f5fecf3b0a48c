#include "keyboard/guard.h"

uint8_t g_key_guard_lock = 0;
pc::FarAddr g_saved_int09;
pc::FarAddr g_saved_int23;

namespace {

constexpr uint16_t VECTOR_09 = 0x09 * 4;
constexpr uint16_t VECTOR_23 = 0x23 * 4;

pc::FarAddr read_vector(uint16_t at) { return pc::FarAddr{pc::peekw(0, uint16_t(at + 2)), pc::peekw(0, at)}; }

void write_vector(uint16_t at, pc::FarAddr a) {
    pc::pokew(0, at, a.off);
    pc::pokew(0, uint16_t(at + 2), a.seg);
}

pc::FarAddr s_guard_isr_at;
pc::FarAddr s_null_break_at;
// The power-on the handlers were placed in: a later one removed them.
uint32_t s_placed_in = UINT32_MAX;  // none yet

void place_handlers() {
    if (s_placed_in == pc::power_ons()) return;
    s_guard_isr_at = pc::register_native(key_guard_isr, "key guard");
    s_null_break_at = pc::register_native(null_break_isr, "null break");
    s_placed_in = pc::power_ons();
}

// Set from install to removal. A machine powered on anew has no guard in it,
// whatever the flag says.
bool s_installed = false;

bool installed() { return s_installed && s_placed_in == pc::power_ons(); }

// Tell the controller the byte was taken and end the interrupt, without the BIOS.
void swallow() {
    uint8_t b = pc::inp(pc::KBD_CONTROL);
    pc::outp(pc::KBD_CONTROL, uint8_t(b | pc::KBD_ACKNOWLEDGE));
    pc::outp(pc::KBD_CONTROL, b);
    pc::outp(pc::PIC_COMMAND, pc::PIC_END_OF_INTERRUPT);
}

}  // namespace

void key_guard_isr(pc::Regs& r) {
    uint8_t scan = pc::inp(pc::KBD_DATA);  // the byte stays readable for the chained handler
    if (g_key_guard_lock) {
        swallow();
        return;
    }
    bool f7_f8 = scan == 0x41 || scan == 0x42 || scan == 0xC1 || scan == 0xC2;
    if (f7_f8 && (pc::peekb(pc::BIOS_DATA_SEG, pc::BDA_SHIFT_FLAGS) & 0x0C)) {
        swallow();
        return;
    }
    pc::Regs chained = r;  // every register preserved
    pc::far_call(g_saved_int09, chained);
}

void null_break_isr(pc::Regs&) {}

void install_key_guard() {
    // A second install would save the guard's own address and chain to itself forever.
    if (installed()) return;
    place_handlers();
    pc::disable();
    g_saved_int09 = read_vector(VECTOR_09);
    write_vector(VECTOR_09, s_guard_isr_at);
    g_saved_int23 = read_vector(VECTOR_23);
    write_vector(VECTOR_23, s_null_break_at);
    s_installed = true;
    pc::enable();
}

void remove_key_guard() {
    pc::disable();
    write_vector(VECTOR_09, g_saved_int09);
    write_vector(VECTOR_23, g_saved_int23);
    s_installed = false;
    pc::enable();
}
