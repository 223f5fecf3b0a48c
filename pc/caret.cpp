/*
 * Keeps a single caret record that setters overwrite and readers copy.
 */
#include "pc/caret.h"

#include "pc/detail.h"

namespace pc {

namespace {
Caret s_caret;
}  // namespace

void set_caret(int16_t x0, int16_t y0, int16_t x1, int16_t y1) { s_caret = {true, x0, y0, x1, y1}; }
// The corners keep their old values, so test shown first.
void hide_caret() { s_caret.shown = false; }
Caret caret() { return s_caret; }

void detail::reset_caret() { s_caret = {}; }

}  // namespace pc
