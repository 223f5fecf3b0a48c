// The editor's pause, a busy wait of 16,384 passes of a volatile counter, taken
// over with the linker's --wrap (fuzz/CMakeLists.txt): it takes host time and
// nothing else, since the machine has no clock it could let run, and it came to
// a twentieth of every editor run. Counted, so that a target can tell that the
// stand-in takes the pauses the editor's own key loop takes.
#include "fuzz/fuzz_support.h"

unsigned fuzz::g_pauses_skipped = 0;

extern "C" void __wrap__Z11short_delayv() { ++fuzz::g_pauses_skipped; }
