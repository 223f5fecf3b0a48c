// What the stand-ins the fuzz build links in place of the real routines tell
// the targets.
#pragma once

namespace fuzz {

// Pauses of the editor that the stand-in took instead (no_pause.cpp).
extern unsigned g_pauses_skipped;

}  // namespace fuzz
