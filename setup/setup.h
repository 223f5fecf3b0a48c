// setup: asks for the Chinese character system, the display and auto-start,
// records them in ZEB.ENV and adds or removes the line zeb in C:\AUTOEXEC.BAT.
#pragma once
#include <cstdint>

// The whole program. 0 when the settings were stored; 1 when a file could not be
// written and nothing was changed (the screen says which).
int16_t setup_main();
