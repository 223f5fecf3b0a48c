// What page.cpp shares with the page's other program (setup, host/web/setup).
#pragma once
#include "pc/dos_host.h"

namespace host::web {

// Drive C's mirror hook: the DOS call waits until store.js has stored the change.
int store_change(pc::MirrorEvent event, int a, const char* name, int b, const char* name2);

}  // namespace host::web
