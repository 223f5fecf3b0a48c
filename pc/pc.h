// The seam: everything the system's code may use of the PC it runs on.
#pragma once
#include "pc/adapter.h"
#include "pc/caret.h"
#include "pc/dos.h"
#include "pc/farheap.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/regs.h"
#include "pc/text_shadow.h"
