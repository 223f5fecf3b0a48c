// Holds the text shadow against the dots: each character the shadow names must
// be on the screen where it says, in the glyph of the same fonts.
#pragma once
#include <string>

#include "pc/resident.h"
#include "pc/text_shadow.h"
#include "pc/vga.h"

namespace test_support {

// "row r col c: ..." for every shadow character whose glyph is not in the
// planes: a dot of the glyph not in its colour. (A glyph drawn in the colour
// behind it is there all the same, as the system drew it.) Empty when all agree.
inline std::string shadow_disagreements(int max_report = 6) {
    std::string out;
    int n = 0;
    for (uint16_t r = 0; r < pc::shadow_rows(); ++r) {
        const pc::ShadowRow row = pc::shadow_row(r);
        for (int c = 0; c < pc::SHADOW_COLUMNS; ++c) {
            const pc::ShadowCell& cell = row[size_t(c)];
            if (cell.kind != pc::ShadowCell::ASCII && cell.kind != pc::ShadowCell::LEAD) continue;
            const bool wide = cell.kind == pc::ShadowCell::LEAD;
            const uint8_t* glyph = wide ? pc::gb2312_glyph(uint16_t(cell.byte << 8 | row[size_t(c + 1)].byte))
                                        : pc::ascii_glyph(cell.byte);
            const int bytes = wide ? 2 : 1, w = 8 * bytes;
            std::string why;
            for (int y = 0; y < 16 && why.empty(); ++y)
                for (int x = 0; x < w; ++x) {
                    const bool dot = glyph && (glyph[y * bytes + x / 8] >> (7 - x % 8)) & 1;
                    const int px = cell.x + x, py = cell.y + y;
                    if (px >= pc::SCREEN_WIDTH || py >= pc::visible_height()) {
                        why = "off the screen";
                        break;
                    }
                    const uint8_t got = pc::pixel_at(px, py);
                    if (dot && got != cell.colour) {
                        why = "dot (" + std::to_string(px) + "," + std::to_string(py) + ") is " + std::to_string(got) +
                              ", not " + std::to_string(cell.colour);
                        break;
                    }
                }
            if (!why.empty() && n++ < max_report)
                out += "row " + std::to_string(r) + " col " + std::to_string(c) + " byte " +
                       std::to_string(cell.byte) + ": " + why + "; ";
            if (wide) ++c;
        }
    }
    if (n > max_report) out += std::to_string(n) + " characters disagree";
    return out;
}

// The shadow's bytes of row r, columns c0..c1: the character bytes, a space where it has none.
inline std::string shadow_bytes(uint16_t r, int c0 = 0, int c1 = pc::SHADOW_COLUMNS - 1) {
    const pc::ShadowRow row = pc::shadow_row(r);
    std::string s;
    for (int c = c0; c <= c1; ++c) s += row[size_t(c)].kind == pc::ShadowCell::EMPTY ? ' ' : char(row[size_t(c)].byte);
    return s;
}

}  // namespace test_support
