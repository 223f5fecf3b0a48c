// What other folders may use of editor/.
// app/ includes this header only; a subsystem that builds on editor/ may include
// just the topic headers below that it uses. A editor/ header not listed is the
// folder's own.
#pragma once
#include "editor/entry.h"
#include "editor/state.h"
