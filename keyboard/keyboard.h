// What other folders may use of keyboard/.
// app/ includes this header only; a subsystem that builds on keyboard/ may include
// just the topic headers below that it uses. A keyboard/ header not listed is the
// folder's own.
#pragma once
#include "keyboard/guard.h"
#include "keyboard/keys.h"
