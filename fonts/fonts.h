// What other folders may use of fonts/.
#pragma once
#include "fonts/font_source.h"
