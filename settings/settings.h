// What other folders may use of settings/.
// app/ includes this header only; a subsystem that builds on settings/ may include
// just the topic headers below that it uses. A settings/ header not listed is the
// folder's own.
#pragma once
#include "settings/env.h"
#include "settings/envformat/zeb_env.h"
#include "settings/master.h"
