// The key loop of an editing run and its key bindings.
#pragma once
#include <cstdint>

#include "editor/entry.h"
#include "keyboard/keys.h"

// The result of the editing run (0..24), or -1 when the far heap ran out.
int16_t edit_loop();
// One batch of typed characters into buf (256 bytes, NUL-terminated); 1 when a
// control or extended key ended it (stored through key), else 0.
int16_t read_typed_text(char* buf, KeyCode* key);
int16_t shift_key_held();
int16_t ctrl_key_held();
void short_delay();
// Esc after changes: the caller's string again, the edited text set aside. 1 or -1.
int16_t revert_text();
// Shift+Esc: the text set aside comes back. 1, 0 with nothing set aside, or -1.
int16_t restore_edited_text();
