// Cost of the plane primitives on the emulated adapter. Each benchmark reports
// the pixels it draws per second ("pixels") and, beside it, the rate at which a
// plain loop writes the same pixels into a linear byte-per-pixel buffer
// ("linear_pixels"), and the ratio of the two ("slowdown").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "screen/screen.h"

namespace {

constexpr int W = 640;
constexpr int H = 480;

// A byte per pixel, as a linear frame buffer would hold the screen (plus the save area).
std::vector<uint8_t>& linear_buffer() {
    static std::vector<uint8_t> buf(size_t(W) * 819, 3);
    return buf;
}

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs `draw` as often as the benchmark ran the primitive, times it, and reports
// both rates and how many times longer the primitive took.
template <typename Draw>
void report(benchmark::State& state, double pixels_per_iteration, double primitive_seconds, Draw draw) {
    const auto n = state.iterations();
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < n; ++i) {
        draw(uint8_t(i));
        benchmark::ClobberMemory();
    }
    const double linear_seconds = seconds_since(start);
    const double total = pixels_per_iteration * double(n);
    state.counters["pixels"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    state.counters["linear_pixels"] = linear_seconds > 0 ? total / linear_seconds : 0;
    state.counters["slowdown"] = linear_seconds > 0 ? primitive_seconds / linear_seconds : 0;
}

void BM_FillRectScreen(benchmark::State& state) {
    pc::reset_machine();
    const int16_t pattern = int16_t(state.range(0));
    uint8_t colour = 1;
    const auto start = Clock::now();
    for (auto _ : state) fill_rect(0, 0, W - 1, H - 1, pattern, int16_t(colour++ & 15));
    auto& buf = linear_buffer();
    const uint8_t p = FILL_PATTERNS[pattern];
    report(state, double(W) * H, seconds_since(start), [&](uint8_t c) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) buf[size_t(y) * W + x] = (p >> ((7 - x + y) & 7)) & 1 ? uint8_t(c & 15) : 0;
    });
}
BENCHMARK(BM_FillRectScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_XorRectScreen(benchmark::State& state) {
    pc::reset_machine();
    const auto start = Clock::now();
    for (auto _ : state) xor_rect(0, 0, W - 1, H - 1);
    auto& buf = linear_buffer();
    report(state, double(W) * H, seconds_since(start), [&](uint8_t) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) buf[size_t(y) * W + x] = uint8_t(15 - buf[size_t(y) * W + x]);
    });
}
BENCHMARK(BM_XorRectScreen)->Unit(benchmark::kMicrosecond);

// The message box's save and restore of the 368 x 90 area under it.
void BM_CopyRectSaveArea(benchmark::State& state) {
    pc::reset_machine();
    const int16_t x = 136, y = 195, w = 368, h = 90;
    fill_rect(0, 0, W - 1, H - 1, 2, 9);
    const auto start = Clock::now();
    for (auto _ : state) {
        copy_rect(x, y, x, SAVE_AREA_ROW, w, h, ROP_REPLACE);
        copy_rect(x, SAVE_AREA_ROW, x, y, w, h, ROP_REPLACE);
    }
    auto& buf = linear_buffer();
    report(state, 2.0 * w * h, seconds_since(start), [&](uint8_t) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) buf[size_t(SAVE_AREA_ROW + j) * W + x + i] = buf[size_t(y + j) * W + x + i];
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) buf[size_t(y + j) * W + x + i] = buf[size_t(SAVE_AREA_ROW + j) * W + x + i];
    });
}
BENCHMARK(BM_CopyRectSaveArea)->Unit(benchmark::kMicrosecond);

// Frame-like runs: every row of the screen, unaligned ends, in the given style.
void BM_HlineRuns(benchmark::State& state) {
    pc::reset_machine();
    const int16_t style = int16_t(state.range(0));
    const int16_t x1 = 3, x2 = 636;
    const auto start = Clock::now();
    for (auto _ : state)
        for (int16_t y = 0; y < H; y = int16_t(y + (style > 4 ? 2 : 1))) hline(x1, x2, y, style, 14);
    auto& buf = linear_buffer();
    const uint8_t p = HLINE_STYLES[style];
    report(state, double(x2 - x1 + 1) * H, seconds_since(start), [&](uint8_t) {
        for (int y = 0; y < H; ++y)
            for (int x = x1; x <= x2; ++x)
                if ((p >> (7 - (x & 7))) & 1) buf[size_t(y) * W + x] = 14;
    });
}
BENCHMARK(BM_HlineRuns)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);

void BM_VlineRuns(benchmark::State& state) {
    pc::reset_machine();
    const int16_t style = int16_t(state.range(0));
    const int step = style > 4 ? 2 : 1;
    const auto start = Clock::now();
    for (auto _ : state)
        for (int16_t x = 0; x < W - 1; x = int16_t(x + step)) vline(x, 0, H - 1, style, 14);
    auto& buf = linear_buffer();
    const uint8_t q = VLINE_STYLES[style];
    report(state, double(W - 1 - (step - 1)) * H, seconds_since(start), [&](uint8_t) {
        for (int x = 0; x < W - 1; ++x)
            for (int y = 0; y < H; ++y)
                if ((q >> ((7 + y) & 7)) & 1) buf[size_t(y) * W + x] = 14;
    });
}
BENCHMARK(BM_VlineRuns)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
