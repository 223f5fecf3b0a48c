// What other folders may use of settings/.
#pragma once
