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

namespace {
// The set bits of a byte, without the library call std::popcount makes on a
// processor that may lack the instruction: one is counted for every glyph drawn.
unsigned bits_set(unsigned b) {
    b = b - ((b >> 1) & 0x55);
    b = (b & 0x33) + ((b >> 2) & 0x33);
    return (b + (b >> 4)) & 0x0F;
}
}  // namespace

const uint8_t* gb2312_cell(uint32_t i) {
    // Glyphs before each byte of the presence bits: 1,105 counts instead of the
    // 282,752-byte table.
    static const std::array<uint16_t, (94 * 94 + 7) / 8> before = [] {
        std::array<uint16_t, (94 * 94 + 7) / 8> b{};
        uint16_t n = 0;
        for (size_t k = 0; k < b.size(); ++k) {
            b[k] = n;
            n = uint16_t(n + bits_set(g_gb2312_present[k]));
        }
        return b;
    }();
    if (i >= 94 * 94) return nullptr;
    const unsigned bits = g_gb2312_present[i / 8];
    if (!(bits & (0x80u >> (i % 8)))) return nullptr;
    const unsigned earlier = bits_set(bits >> (8 - i % 8));  // set bits left of bit i
    return g_gb2312_glyphs + size_t(before[i / 8] + earlier) * 32;
}

const uint8_t* ascii_font() { return g_cp437_font; }

uint16_t gb2312_unicode(int row, int cell) {
    if (row < 0 || row >= 94 || cell < 0 || cell >= 94) return 0;
    size_t i = size_t(row * 94 + cell) * 2;
    return uint16_t(g_gb2312_unicode[i] | g_gb2312_unicode[i + 1] << 8);
}

}  // namespace fontdata
