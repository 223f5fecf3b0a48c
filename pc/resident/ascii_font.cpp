// The ASCII font program: copies the 8 x 16 font into memory of its own and
// leaves its address in vector F1h for the programs that draw text themselves.
#include <cstring>

#include "pc/interrupts.h"
#include "pc/resident.h"

namespace pc {

FarAddr load_ascii_font() {
    uint16_t seg = alloc_paragraphs(ASCII_FONT_BYTES / 16, "ASCII font program");
    std::memcpy(detail::written_span(seg, 0, ASCII_FONT_BYTES), ascii_glyph(0), ASCII_FONT_BYTES);
    FarAddr font{seg, 0};
    set_vector(0xF1, font);
    return font;
}

}  // namespace pc
