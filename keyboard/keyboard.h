// What other folders may use of keyboard/.
#pragma once
