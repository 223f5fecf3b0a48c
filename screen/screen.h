// The graphics text screen: what other folders may use of screen/.
#pragma once
#include "screen/planes.h"
#include "screen/popup.h"
#include "screen/glyphs.h"
#include "screen/cells.h"
#include "screen/text.h"
#include "screen/frames.h"
#include "screen/cursor.h"
#include "screen/scroll.h"
