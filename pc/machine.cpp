/*
 * Brings the emulated PC to its power-on state and keeps the hook that runs while a program waits
 * for input.
 */
#include "pc/machine.h"

#include "pc/detail.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace pc {

namespace {
IdleHook s_idle;
uint32_t s_power_ons = 0;
}  // namespace

void reset_machine(const MachineConfig& cfg) {
    ++s_power_ons;
    // Power-on drops the hook, so a host sets its own afterwards.
    s_idle = nullptr;
    detail::reset_memory();
    // Empties the list of claimed ports, so it must come before any device claims its own.
    detail::reset_ports();
    detail::reset_interrupts();
    detail::reset_far_heap(cfg.far_heap_bytes);
    detail::reset_vga(!detail::vga_mode_set_clears(cfg.video_mode));
    detail::reset_caret();
    detail::reset_text_shadow();
    detail::console_text_clear();
    detail::install_bios_video();
    detail::install_keyboard();
    detail::install_dos();
    detail::vga_set_mode(cfg.video_mode);
}

uint32_t power_ons() { return s_power_ons; }

void set_idle_hook(IdleHook h) { s_idle = std::move(h); }
void run_idle_hook() {
    // An empty std::function would throw std::bad_function_call instead.
    if (!s_idle) throw MachineFault("the program waits for input and nothing can give it");
    s_idle();
}

}  // namespace pc
