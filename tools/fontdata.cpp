#include "tools/fontdata.h"

#include <array>
#include <cstring>

namespace fontdata {

// From the generated tables.
extern const unsigned char g_gb2312_present[];
extern const unsigned char g_gb2312_glyphs[];
extern const unsigned g_gb2312_glyph_count;
extern const unsigned char g_cp437_font[];
extern const unsigned char g_gb2312_unicode[];
extern const unsigned char g_cp437_unicode[];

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

const uint8_t* gb2312_cell(uint32_t i) {
    // Each cell's place among the compiled glyphs, plus one (0: blank), counted
    // once: 17 KiB instead of the 282,752-byte table, and one lookup for every
    // glyph drawn.
    static const std::array<uint16_t, 94 * 94> number = [] {
        std::array<uint16_t, 94 * 94> n{};
        uint16_t k = 0;
        for (uint32_t c = 0; c < 94 * 94; ++c)
            if (g_gb2312_present[c / 8] & (0x80u >> (c % 8))) n[c] = ++k;
        return n;
    }();
    if (i >= 94 * 94 || number[i] == 0) return nullptr;
    return g_gb2312_glyphs + size_t(number[i] - 1) * 32;
}

const uint8_t* ascii_font() { return g_cp437_font; }

uint16_t gb2312_unicode(int row, int cell) {
    if (row < 0 || row >= 94 || cell < 0 || cell >= 94) return 0;
    size_t i = size_t(row * 94 + cell) * 2;
    return uint16_t(g_gb2312_unicode[i] | g_gb2312_unicode[i + 1] << 8);
}

uint16_t cp437_unicode(uint8_t byte) {
    return uint16_t(g_cp437_unicode[byte * 2] | g_cp437_unicode[byte * 2 + 1] << 8);
}

}  // namespace fontdata
