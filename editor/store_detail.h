// Internals shared by the text store and its allocator; nothing outside editor/ includes this.
#pragma once
#include "editor/state.h"

// While set, compaction leaves this chunk and its successor alone, so that new
// chunks can still be linked in between them.
extern TextChunk* g_edit_alloc_barrier;
// Bumped by every change of chunk counts or links; invalidates the offset hint.
extern uint16_t g_edit_store_gen;
