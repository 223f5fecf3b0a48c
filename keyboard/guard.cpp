#include "keyboard/guard.h"

#include <string>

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

// The handlers' addresses; placed again after the machine was powered on anew.
pc::FarAddr handler_address(pc::FarAddr& cached, pc::NativeHandler fn, const char* name) {
    if (cached.seg == 0 || pc::native_name(cached) != name) cached = pc::register_native(std::move(fn), name);
    return cached;
}

pc::FarAddr s_guard_isr_at;
pc::FarAddr s_null_break_at;

// Set from install to removal. A machine powered on anew has no guard in it, whatever
// the flag says: its handler is then no longer placed where it was.
bool s_installed = false;

bool installed() { return s_installed && pc::native_name(s_guard_isr_at) == "key guard"; }

// Tell the controller the byte was taken and end the interrupt, without the BIOS.
void swallow() {
    uint8_t b = pc::inp(0x61);
    pc::outp(0x61, uint8_t(b | 0x80));
    pc::outp(0x61, b);
    pc::outp(0x20, 0x20);
}

}  // namespace

void key_guard_isr(pc::Regs& r) {
    uint8_t scan = pc::inp(0x60);  // the byte stays readable for the chained handler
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
    pc::FarAddr isr = handler_address(s_guard_isr_at, key_guard_isr, "key guard");
    pc::FarAddr brk = handler_address(s_null_break_at, null_break_isr, "null break");
    pc::disable();
    g_saved_int09 = read_vector(VECTOR_09);
    write_vector(VECTOR_09, isr);
    g_saved_int23 = read_vector(VECTOR_23);
    write_vector(VECTOR_23, brk);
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
