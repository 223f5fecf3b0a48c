#include "tools/fontdata.h"

#include <cstring>

namespace fontdata {

// From the generated tables.
extern const unsigned char g_gb2312_present[];
extern const unsigned char g_gb2312_glyphs[];
extern const unsigned g_gb2312_glyph_count;
extern const unsigned char g_cp437_font[];

void unpack_gb2312(uint8_t* out) {
    std::memset(out, 0, GB2312_FONT_BYTES);
    const unsigned char* g = g_gb2312_glyphs;
    for (uint32_t i = 0; i < 94 * 94; ++i) {
        if (g_gb2312_present[i / 8] & (0x80 >> (i % 8))) {
            std::memcpy(out + i * 32, g, 32);
            g += 32;
        }
    }
}

const uint8_t* ascii_font() { return g_cp437_font; }

}  // namespace fontdata
