// The graphics text screen: what other folders may use of screen/.
// app/ includes this header only; a subsystem that builds on screen/ may include
// just the topic headers below that it uses. A screen/ header not listed is the
// folder's own.
#pragma once
#include "screen/planes.h"
#include "screen/popup.h"
#include "screen/glyphs.h"
#include "screen/cells.h"
#include "screen/text.h"
#include "screen/frames.h"
#include "screen/cursor.h"
#include "screen/scroll.h"
