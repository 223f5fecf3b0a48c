// What other folders may use of editor/.
#pragma once
#include "editor/state.h"
