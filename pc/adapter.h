// Port writes and video memory accesses of a drawing routine that sets an
// adapter register for almost every byte it writes.
#pragma once
#include <cstdint>

#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

// with_adapter(draw) makes such a routine in two copies and runs one of them:
// draw(vga) with vga the adapter held in the routine's own hands while its ports
// are wired straight to it (their own, nobody watching the bus), else with vga
// the adapter on the bus. Either offers outp, peekb and pokeb, each doing what
// pc::outp, peekb and pokeb do; while the routine runs it reaches ports and
// memory through vga alone. The wiring stays as it is meanwhile: only claiming a
// port or watching the bus changes it.
template <typename Draw>
[[gnu::always_inline]] inline void with_adapter(Draw&& draw);

}  // namespace pc

#include "pc/detail/adapter.h"  // the two adapters and the body of with_adapter
