// Pixels of the emulated screen, one colour index each, for tests to compare.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/vga.h"

namespace test_support {

struct PixelRect {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// The pixels of r, row by row.
inline std::vector<uint8_t> grab(const PixelRect& r) {
    std::vector<uint8_t> v;
    v.reserve(size_t(r.w) * size_t(r.h));
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) v.push_back(pc::pixel_at(x, y));
    return v;
}

inline PixelRect whole_screen() { return {0, 0, pc::SCREEN_WIDTH, pc::visible_height()}; }

}  // namespace test_support
