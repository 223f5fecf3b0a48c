// What other folders may use of fonts/.
// app/ includes this header only; a subsystem that builds on fonts/ may include
// just the topic headers below that it uses. A fonts/ header not listed is the
// folder's own.
#pragma once
#include "fonts/font_source.h"
