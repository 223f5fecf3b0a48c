// Keyboard controller, INT 09h and INT 16h.
#include "pc/detail.h"

namespace pc::detail {

void install_keyboard() {}

}  // namespace pc::detail
