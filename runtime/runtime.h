// What other folders may use of runtime/.
// app/ includes this header only; a subsystem that builds on runtime/ may include
// just the topic headers below that it uses. A runtime/ header not listed is the
// folder's own.
#pragma once
#include "runtime/message.h"
#include "runtime/memory.h"
#include "runtime/critical.h"
#include "runtime/files.h"
#include "runtime/freeblock.h"
