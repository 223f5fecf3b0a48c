// What other folders may use of fonts/.
#pragma once
