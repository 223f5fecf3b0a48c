// Internals shared by the parts of the emulated PC; nothing outside pc/ includes this.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/interrupts.h"
#include "pc/ports.h"
#include "pc/regs.h"

namespace pc::detail {

// Power-on steps of each device, called by reset_machine in this order.
void reset_memory();
void reset_interrupts();
void reset_ports();
void reset_far_heap(uint32_t capacity);
// clear_planes: false when the mode set that follows clears them anyway.
void reset_vga(bool clear_planes);
void reset_caret();
// As at power-on: no glyph, no text rows.
void reset_text_shadow();
void console_text_clear();  // the console's grid blank; also when the console clears
void install_bios_video();
void install_keyboard();  // controller, INT 09h, INT 16h
void install_keyboard_controller();  // its ports, nothing sent yet
void release_all_keys();             // the keyboard holds no key down

// Moves the bytes the keyboard has sent into the controller while it can take them.
void pump_keyboard_controller();
void install_dos();       // INT 21h, 23h, 24h and the drives

// INT 21h functions by AH; the dispatcher sets CF on failure as DOS does.
using DosFunction = void (*)(Regs&);
void set_dos_function(uint8_t ah, DosFunction fn);

// The console's grid takes what the console shows.
void console_text_write(const uint8_t* bytes, size_t n);
// Every glyph gone from the text shadow: the planes were cleared.
void clear_text_shadow();

// Video BIOS mode set (INT 10h AH = 00h), also used by the host at boot.
void vga_set_mode(uint8_t mode);
// Whether that mode set clears video memory (a graphics mode, bit 7 clear).
bool vga_mode_set_clears(uint8_t mode_byte);

// The adapter takes its graphics controller and sequencer ports (3C4h/3C5h,
// 3CEh/3CFh), which outp then reaches without the port list; rd answers reads.
void claim_adapter_ports(PortRead rd);

// Segment of the BIOS's own native routines.
constexpr uint16_t BIOS_SEG = 0xF000;

}  // namespace pc::detail
