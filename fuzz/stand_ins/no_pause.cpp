// The editor's pause, a busy wait of 16,384 passes of a volatile counter: it
// takes host time and nothing else, since the machine has no clock it could let
// run, and it came to a twentieth of every editor run. The fuzz build links this
// in place of editor/pause.cpp (fuzz/CMakeLists.txt). Counted, so that a target
// can tell that the editor's own key loop takes the pauses it should.
#include "editor/loop.h"
#include "fuzz/stand_ins/stand_ins.h"

unsigned fuzz::g_pauses_skipped = 0;

void short_delay() { ++fuzz::g_pauses_skipped; }
