// What other folders may use of editor/.
#pragma once
#include "editor/entry.h"
#include "editor/state.h"
