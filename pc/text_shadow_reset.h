// The text shadow's own power-on and mode-set steps; nothing outside pc/ includes this.
#pragma once

namespace pc::detail {

// Every glyph gone: the planes were cleared.
void clear_text_shadow();
// As at power-on: no glyph, no text rows.
void reset_text_shadow();

}  // namespace pc::detail
