// What other folders may use of runtime/.
#pragma once
#include "runtime/message.h"
#include "runtime/memory.h"
#include "runtime/critical.h"
#include "runtime/files.h"
#include "runtime/freeblock.h"
