// How the emulated screen fills a window: where the 4:3 picture sits, and the
// screen's pixels resampled to that size.
#pragma once
#include <cstdint>
#include <vector>

namespace host {

struct FrameRect {
    int x, y, w, h;
};

// The largest whole multiple of 640 x 480 that fits the window, centred; in a window
// smaller than that, the largest 4:3 rectangle that fits. Every mode fills 4:3.
FrameRect frame_rect(int window_w, int window_h);

// Where a window opens in a display's usable area of that size (offsets from its
// corner): the picture as large as frame_rect makes it there, up to twice the
// screen, the window no larger than the picture.
FrameRect opening_window(int usable_w, int usable_h);

// RGB of w x h resampled to to_w x to_h by area: each source row and column covers
// the same share of the result, and a pixel where two meet mixes them by how much of
// it each covers. Whole multiples copy pixels; nothing is cut off.
std::vector<uint8_t> scale_rgb(const std::vector<uint8_t>& rgb, int w, int h, int to_w, int to_h);

}  // namespace host
