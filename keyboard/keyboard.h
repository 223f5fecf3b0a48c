// What other folders may use of keyboard/.
#pragma once
#include "keyboard/guard.h"
#include "keyboard/keys.h"
