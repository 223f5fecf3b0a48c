// The caret: where the program shows its text cursor, in screen pixels. A PC has no
// such thing (the cursor is only inverted pixels), so a DOS build makes these calls
// nothing; here the host puts the input method's candidate box at it. Part of the
// seam (pc/pc.h): the system's code sets and hides it, only the host reads it.
#pragma once
#include <cstdint>

namespace pc {

struct Caret {
    bool shown = false;
    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive corners
};

void set_caret(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void hide_caret();
Caret caret();

}  // namespace pc
