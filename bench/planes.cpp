// Cost of the plane primitives on the emulated adapter, each beside references
// that produce the same pixels without an adapter: x_linear, a plain loop over a
// byte-per-pixel buffer, 8 pixels at a time (a vertical line one pixel at a
// time); x_plane_words (fills), one 32-bit store per address in the adapter's
// own plane layout (four plane bytes to a word).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/reference.h"
#include "screen/screen.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int W = 640;
constexpr int H = 480;
// Sizes both reference buffers. It must be at least SAVE_AREA_ROW + 90, because the copy
// benchmark's reference writes 90 rows from there, below the visible H.
constexpr int MEMORY_ROWS = 819;

// A byte per pixel, as a linear frame buffer would hold the screen (plus the save area).
uint8_t* linear_buffer() {
    // Being static, the buffer is allocated and filled on the first call alone, and its contents
    // carry over from one benchmark to the next.
    static std::vector<uint8_t> buf(size_t(W) * MEMORY_ROWS, 3);
    return buf.data();
}
// One word stands for 8 pixels, so a row is 80 words.
uint32_t* plane_words() {
    static std::vector<uint32_t> words(size_t(W / 8) * MEMORY_ROWS);
    return words.data();
}

// Turns the fill pattern by one dot per row: 0xAA becomes 0x55 on odd rows, which makes a
// checkerboard. Counts wrap at 8, so row 9 looks like row 1.
uint8_t ror8(uint8_t v, unsigned n) {
    n &= 7;
    return n ? uint8_t((v >> n) | (v << (8 - n))) : v;
}

// Four plane bytes of colour c where bits of `pattern` are set.
uint32_t plane_word(uint8_t pattern, uint8_t c) {
    // Plane p is byte p of the word and holds the pattern if bit p of the colour is set. Pattern
    // 0xAA in colour 5 sets planes 0 and 2 and gives 0x00AA00AA.
    uint32_t w = 0;
    for (int p = 0; p < 4; ++p)
        if (c & (1 << p)) w |= uint32_t(pattern) << (8 * p);
    return w;
}

void BM_FillRectScreen(benchmark::State& state) {
    test_support::boot_test_screen();
    const int16_t pattern = int16_t(state.range(0));
    // The colour changes with the iteration, running 1 to 15 and then 0, so successive fills do
    // not write the same pixels. The references below use the same formula.
    auto fill = [pattern](benchmark::IterationCount i) { fill_rect(0, 0, W - 1, H - 1, pattern, int16_t((i + 1) & 15)); };
    benchmark::IterationCount n = 0;
    for (auto _ : state) fill(n++);
    const uint8_t p = FILL_PATTERNS[pattern];
    bench::compare(state, "x_plane_words", fill, [p](benchmark::IterationCount i) {
        uint32_t* w = plane_words();
        const uint8_t c = uint8_t((i + 1) & 15);
        for (int y = 0; y < H; ++y) {
            // Pattern and colour are constant along a row, so the word is worked out once per row
            // and the inner loop just stores it.
            const uint32_t word = plane_word(ror8(p, unsigned(y)), c);
            for (int x = 0; x < W / 8; ++x) w[y * (W / 8) + x] = word;
        }
        // These two calls make the stores count as observed; without them the compiler could drop
        // the loop, as nothing reads the buffer.
        benchmark::DoNotOptimize(w);
        benchmark::ClobberMemory();
    });
    bench::compare(state, "x_linear", fill, [p](benchmark::IterationCount i) {
        uint8_t* buf = linear_buffer();
        const uint64_t c = bench::spread8(uint8_t((i + 1) & 15));
        for (int y = 0; y < H; ++y) {
            // The mask has a full byte for each set dot, so set dots take the colour and the
            // others become 0. As all 8 pixels are replaced, no load is needed.
            const uint64_t pixels = bench::dot_masks()[ror8(p, unsigned(y))] & c;
            for (int x = 0; x < W; x += 8) bench::store8(buf + y * W + x, pixels);
        }
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    });
    // This counter kind multiplies by the iterations and divides by the time, which turns the
    // 307,200 pixels of one fill into pixels per second.
    state.counters["pixels"] = benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FillRectScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_XorRectScreen(benchmark::State& state) {
    test_support::boot_test_screen();
    // Inverting twice restores the screen, so the runs need no set-up in between. The iteration
    // number plays no part.
    auto invert = [](benchmark::IterationCount) { xor_rect(0, 0, W - 1, H - 1); };
    for (auto _ : state) invert(0);
    bench::compare(state, "x_linear", invert, [](benchmark::IterationCount) {
        uint8_t* buf = linear_buffer();
        // Flips the four colour bits of 8 pixels at once: colour 9 becomes 6.
        for (int i = 0; i < W * H; i += 8) bench::store8(buf + i, bench::load8(buf + i) ^ bench::spread8(15));
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    });
    state.counters["pixels"] = benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_XorRectScreen)->Unit(benchmark::kMicrosecond);

// The message box's save and restore of the 368 x 90 area under it.
void BM_CopyRectSaveArea(benchmark::State& state) {
    test_support::boot_test_screen();
    // x and w are multiples of 8 (17 and 46 groups), so the copy starts and ends on whole bytes
    // and the reference's steps of 8 fit the width exactly.
    const int16_t x = 136, y = 195, w = 368, h = 90;
    // Puts a pattern on the screen so that the copies move drawn dots.
    fill_rect(0, 0, W - 1, H - 1, 2, 9);
    auto save_and_restore = [=](benchmark::IterationCount) {
        copy_rect(x, y, x, SAVE_AREA_ROW, w, h, ROP_REPLACE);
        copy_rect(x, SAVE_AREA_ROW, x, y, w, h, ROP_REPLACE);
    };
    for (auto _ : state) save_and_restore(0);
    bench::compare(state, "x_linear", save_and_restore, [=](benchmark::IterationCount) {
        uint8_t* buf = linear_buffer();
        // Save and restore stay two full passes, as in the measured code, with the saved rows
        // going through the buffer in between.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; i += 8)
                bench::store8(buf + (SAVE_AREA_ROW + j) * W + x + i, bench::load8(buf + (y + j) * W + x + i));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; i += 8)
                bench::store8(buf + (y + j) * W + x + i, bench::load8(buf + (SAVE_AREA_ROW + j) * W + x + i));
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    });
    // Counts both copies: 2 x 368 x 90 is 66,240 pixels per iteration.
    state.counters["pixels"] = benchmark::Counter(2.0 * w * h, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CopyRectSaveArea)->Unit(benchmark::kMicrosecond);

// Frame-like runs: every row of the screen, unaligned ends, in the given style.
void BM_HlineRuns(benchmark::State& state) {
    test_support::boot_test_screen();
    const int16_t style = int16_t(state.range(0));
    // Neither end is on a byte boundary: the run starts at dot 3 of its first group of 8 and ends
    // at dot 4 of its last.
    const int16_t x1 = 3, x2 = 636;
    auto lines = [=](benchmark::IterationCount) {
        // Styles above 4 advance two rows per call and the others one, while the reference and the
        // pixel count take in all H rows in both cases.
        for (int16_t y = 0; y < H; y = int16_t(y + (style > 4 ? 2 : 1))) hline(x1, x2, y, style, 14);
    };
    for (auto _ : state) lines(0);
    const uint8_t p = HLINE_STYLES[style];
    bench::compare(state, "x_linear", lines, [=](benchmark::IterationCount) {
        uint8_t* buf = linear_buffer();
        const uint64_t colour = bench::spread8(14);
        for (int y = 0; y < H; ++y)
            for (int xb = x1 / 8; xb <= x2 / 8; ++xb) {
                uint8_t span = 0xFF;  // the dots of this group inside x1..x2
                // With x1 = 3 the mask is 0x1F, which drops the 3 dots left of the run.
                if (xb == x1 / 8) span = uint8_t(span & (0xFF >> (x1 & 7)));
                // With x2 = 636 the mask is 0xF8, which keeps dots 632 to 636. Both masks would
                // apply if the run lay within one group.
                if (xb == x2 / 8) span = uint8_t(span & ~(0xFF >> ((x2 & 7) + 1)));
                const uint64_t m = bench::dot_masks()[p & span];
                uint8_t* at = buf + y * W + xb * 8;
                // Dots outside the run or in the style's gaps keep their old colour, so this needs
                // a load and a merge, unlike the solid stores of the fill.
                bench::store8(at, (bench::load8(at) & ~m) | (colour & m));
            }
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    });
    state.counters["pixels"] = benchmark::Counter(double(x2 - x1 + 1) * H, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HlineRuns)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);

void BM_VlineRuns(benchmark::State& state) {
    test_support::boot_test_screen();
    const int16_t style = int16_t(state.range(0));
    const int step = style > 4 ? 2 : 1;
    auto lines = [=](benchmark::IterationCount) {
        // The last x is 638 with either step.
        for (int16_t x = 0; x < W - 1; x = int16_t(x + step)) vline(x, 0, H - 1, style, 14);
    };
    for (auto _ : state) lines(0);
    const uint8_t q = VLINE_STYLES[style];
    bench::compare(state, "x_linear", lines, [=](benchmark::IterationCount) {
        uint8_t* buf = linear_buffer();
        // Pixels of one column lie 640 bytes apart, so they cannot be stored 8 at a time. The
        // style's bits are taken from bit 7 at y = 0, then bit 0 at y = 1, bit 1 at y = 2 and so
        // on, and gaps are left unwritten.
        for (int x = 0; x < W - 1; ++x)
            for (int y = 0; y < H; ++y)
                if ((q >> ((7 + y) & 7)) & 1) buf[y * W + x] = 14;
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    });
    state.counters["pixels"] =
        benchmark::Counter(double(W - 1 - (step - 1)) * H, benchmark::Counter::kIsIterationInvariantRate);
}
// One style from each side of the threshold at 4, so both step widths are measured.
BENCHMARK(BM_VlineRuns)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
