// The editor's entry points: a caller sets the editor up once per use site and
// runs it once per piece of editing.
#pragma once
#include <cstdint>

#include "editor/state.h"

// Window in text cells, inclusive (never row 0, which holds the status area), and
// the maximum length in bytes. The sixth argument is not read.
void editor_setup(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t max_len, int16_t unused);
// Edits *text (*length bytes). Afterwards *changed tells whether the text changed
// (then *text is a new far-heap string of *length bytes and a NUL, which the
// caller frees together with its own), *result which key ended the run (0..24).
// 1, or -1 when the far heap ran out (then *text, *length are as given).
int16_t editor_run(char** text, int16_t* length, uint8_t* changed, int16_t* result);
// Supplies nothing.
int16_t default_key_hook(char** text, int16_t* len);

// Results of an editing run besides the hook slots 0..17, and the slots of the
// Shift+arrow keys (never called; null means the key ends the run).
constexpr int16_t EDIT_END_TAB = 22;
constexpr int16_t EDIT_END_ESC = 23;
constexpr int16_t EDIT_END_ENTER = 24;
constexpr int16_t HOOK_SHIFT_UP = 18;
constexpr int16_t HOOK_SHIFT_LEFT = 19;
constexpr int16_t HOOK_SHIFT_RIGHT = 20;
constexpr int16_t HOOK_SHIFT_DOWN = 21;

// The two halves of an editing run around the key loop. 1 or -1.
int16_t editor_load(char* text, int16_t length);
int16_t editor_finish();
