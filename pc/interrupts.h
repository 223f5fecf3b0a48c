// Interrupt vector table, native handlers and the interrupt flag.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/memory.h"
#include "pc/regs.h"

namespace pc {

using NativeHandler = std::function<void(Regs&)>;

// Places a native routine at an address of its own: `at`, or the next free one in
// the BIOS segment F000h when at.seg is 0. A vector or far call to it runs fn.
FarAddr register_native(NativeHandler fn, std::string_view name, FarAddr at = {});

// The machine's power-ons so far. A power-on removes every native routine, as a
// program's handlers go with the memory they live in: one placed before the last
// power-on must be placed again.
uint32_t power_ons();

// Vector n as stored at 0000:4n.
FarAddr get_vector(uint8_t n);
void set_vector(uint8_t n, FarAddr a);

// Software interrupt n through the vector table. Returns AX.
uint16_t int86(uint8_t n, Regs& r);
// Interrupt-style far call (flags pushed) to seg:off.
void far_call(uint16_t seg, uint16_t off, Regs& r);
inline void far_call(FarAddr a, Regs& r) { far_call(a.seg, a.off, r); }

// cli / sti. Hardware interrupts raised while disabled wait until enable().
void disable();
void enable();
bool interrupts_enabled();

// A device raises IRQ line (0..7 on the master controller). Runs vector 08h + line
// now if interrupts are enabled and the line is not in service, else keeps it pending.
void raise_irq(uint8_t line);

// Name of the native routine at an address, empty if none (for diagnostics and tests).
std::string native_name(FarAddr a);

// Watch every interrupt issued through int86 (tests).
using IntWatch = std::function<void(uint8_t n, const Regs& before)>;
void set_int_watch(IntWatch w);

}  // namespace pc
