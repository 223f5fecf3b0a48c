// The graphics text screen: what other folders may use of screen/.
#pragma once
#include "screen/planes.h"
#include "screen/popup.h"
