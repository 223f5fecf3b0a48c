// The keyboard guard: an INT 09h filter that swallows Ctrl/Alt+F7/F8 (or every key
// while the lock is set) and an INT 23h handler that ignores Ctrl+C and Ctrl+Break.
#pragma once
#include <cstdint>

#include "pc/pc.h"

// Non-zero: every keystroke is swallowed. Set only by the embedding program.
extern uint8_t g_key_guard_lock;
// The vectors found at installation, put back at removal.
extern pc::FarAddr g_saved_int09;
extern pc::FarAddr g_saved_int23;

void install_key_guard();
void remove_key_guard();

// The INT 09h and INT 23h handlers themselves.
void key_guard_isr(pc::Regs& r);
void null_break_isr(pc::Regs& r);
