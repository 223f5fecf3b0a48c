/*
 * Fits the 640x480 picture into a window and resamples RGB images. frame_rect chooses the size and
 * centres it, and opening_window reuses it to size the first window. scale_rgb averages by area:
 * area_taps works out how much each source row or column adds to an output one, and the two passes
 * apply those weights.
 */
#include "host/frame.h"

#include <algorithm>

namespace host {

FrameRect frame_rect(int window_w, int window_h) {
    // Whole multiples only, as long as one fits: 1920x1080 gives factor 2, so 1280x960 at (320,
    // 60).
    int factor = std::min(window_w / 640, window_h / 480);
    int w, h;
    if (factor >= 1) {
        w = 640 * factor;
        h = 480 * factor;
    } else {
        // Below 640x480 the picture shrinks at 4:3: 600x400 gives 533x400.
        w = std::min(window_w, window_h * 4 / 3);
        h = std::min(window_h, (w * 3 + 2) / 4);
    }
    return {(window_w - w) / 2, (window_h - h) / 2, w, h};
}

FrameRect opening_window(int usable_w, int usable_h) {
    const FrameRect f = frame_rect(std::min(usable_w, 1280), std::min(usable_h, 960));
    // Only the size is taken from f; its position is relative to the capped area, so it is centred
    // again in the usable one.
    return {(usable_w - f.w) / 2, (usable_h - f.h) / 2, f.w, f.h};
}

namespace {

struct Tap {
    int source;
    uint32_t weight;
};

// Output pixel i spans [i * from, (i + 1) * from) in units of 1/to source pixel;
// source pixel j spans [j * to, (j + 1) * to). The weights of one output add up to `from`.
std::vector<std::vector<Tap>> area_taps(int from, int to) {
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const long lo = long(i) * from, hi = lo + from;
        // From 3 pixels to 2, output 0 takes source 0 with weight 2 and source 1 with weight 1.
        for (long j = lo / to; j * to < hi; ++j) {
            const long overlap = std::min(hi, (j + 1) * to) - std::max(lo, j * to);
            taps[size_t(i)].push_back({int(j), uint32_t(overlap)});
        }
    }
    return taps;
}

}  // namespace

std::vector<uint8_t> scale_rgb(const std::vector<uint8_t>& rgb, int w, int h, int to_w, int to_h) {
    std::vector<uint8_t> out(size_t(to_w) * size_t(to_h) * 3);
    if (w <= 0 || h <= 0 || to_w <= 0 || to_h <= 0) return out;
    const auto rows = area_taps(h, to_h), cols = area_taps(w, to_w);
    // Row weights add up to h and column weights to w, so w * h is the divisor. Dividing once at
    // the end rounds once; the sums, up to 255 * w * h, must fit 32 bits.
    const uint32_t whole = uint32_t(w) * uint32_t(h);
    std::vector<uint32_t> line(size_t(w) * 3);
    for (int y = 0; y < to_h; ++y) {
        std::fill(line.begin(), line.end(), 0u);
        for (const Tap& t : rows[size_t(y)]) {
            const uint8_t* src = &rgb[size_t(t.source) * size_t(w) * 3];
            for (size_t i = 0; i < line.size(); ++i) line[i] += t.weight * src[i];
        }
        uint8_t* dst = &out[size_t(y) * size_t(to_w) * 3];
        for (int x = 0; x < to_w; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (const Tap& t : cols[size_t(x)])
                for (int c = 0; c < 3; ++c) sum[c] += t.weight * line[size_t(t.source) * 3 + size_t(c)];
            for (int c = 0; c < 3; ++c) dst[x * 3 + c] = uint8_t((sum[c] + whole / 2) / whole);
        }
    }
    return out;
}

}  // namespace host
