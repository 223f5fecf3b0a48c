// What other folders may use of settings/.
#pragma once
#include "settings/env.h"
#include "settings/envformat/zeb_env.h"
#include "settings/master.h"
