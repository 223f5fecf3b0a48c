// setup: asks for the Chinese character system, the display and auto-start,
// records them in ZEB.ENV and adds or removes the line zeb in C:\AUTOEXEC.BAT.
#pragma once
#include <cstdint>

// The whole program. 0 when the settings were stored; 1 when a file could not be
// written and nothing was changed (the screen says which).
int16_t setup_main();

// The two halves around the questions, for a host that answers them itself.
// setup_begin finishes what a stopped run left and reads the last answers into
// codes (system, display, auto-start) and the recorded auto-start answer into
// previous ('3': none); setup_store stores codes as the answers. Each 0, or 1
// with the failure on the screen.
int16_t setup_begin(char* codes, char& previous);
int16_t setup_store(const char* codes, char previous);
