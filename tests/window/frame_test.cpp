#include "host/frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A size given and the rectangle a function of it makes.
struct Case {
    int w, h;
    host::FrameRect f;
};
void expect_rects(host::FrameRect (*of)(int, int), const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        host::FrameRect f = of(c.w, c.h);
        EXPECT_EQ((std::vector<int>{f.x, f.y, f.w, f.h}), (std::vector<int>{c.f.x, c.f.y, c.f.w, c.f.h}))
            << c.w << "x" << c.h;
    }
}

TEST(Frame, TheFourThirdsPictureFitsEveryWindow) {
    expect_rects(host::frame_rect, {
        {1280, 960, {0, 0, 1280, 960}},   // twice
        {1400, 1100, {60, 70, 1280, 960}},
        {700, 500, {30, 10, 640, 480}},   // once, with a border
        {400, 300, {0, 0, 400, 300}},     // smaller: scaled down, all of it
        {300, 400, {0, 87, 300, 225}},
        {1000, 200, {367, 0, 266, 200}},
    });
}

// A window opens as large as the picture is shown whole in it, centred in the
// display's usable area and never past it.
TEST(Frame, TheWindowOpensAtTheLargestPictureTheScreenHolds) {
    expect_rects(host::opening_window, {
        {1920, 1053, {320, 46, 1280, 960}},  // twice
        {1280, 960, {0, 0, 1280, 960}},
        {1366, 768, {363, 144, 640, 480}},    // once: twice would hang off the screen
        {1024, 741, {192, 130, 640, 480}},
        {640, 480, {0, 0, 640, 480}},
        {600, 400, {33, 0, 533, 400}},        // smaller: scaled down
        {400, 600, {0, 150, 400, 300}},
    });
}

// Whole multiples copy pixels; a smaller size averages what each pixel covers.
TEST(Frame, ScalingCopiesWholeMultiplesAndAveragesTheRest) {
    std::vector<uint8_t> rgb = {0, 0, 0, 255, 255, 255, 30, 60, 90, 90, 60, 30};  // 2 x 2
    std::vector<uint8_t> twice = host::scale_rgb(rgb, 2, 2, 4, 4);
    EXPECT_EQ(std::vector<uint8_t>(twice.begin(), twice.begin() + 12),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255}));
    // Output rows take 4 * 3 = 12 bytes, so byte 36 starts the last one.
    EXPECT_EQ(std::vector<uint8_t>(twice.begin() + 36, twice.end()),
              (std::vector<uint8_t>{30, 60, 90, 30, 60, 90, 90, 60, 30, 90, 60, 30}));
    // Red is (0 + 255 + 30 + 90) / 4 = 93.75, rounded to 94; green and blue have the same sum.
    EXPECT_EQ(host::scale_rgb(rgb, 2, 2, 1, 1), (std::vector<uint8_t>{94, 94, 94}));
}

}  // namespace
