// Glyph draws per second: the whole path (font-source adapter, resident system,
// plane writes through the adapter registers), beside the same dots stored into
// a plain byte-per-pixel buffer 8 at a time (x_linear).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/reference.h"
#include "pc/resident.h"
#include "screen/screen.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint16_t CODES[] = {0xBBB7, 0xBEB3, 0xC9E8, 0xB6A8};  // 环境设定
constexpr char SYSTEMS[] = {'6', '1', '4', '9', 'A'};

// x advances by whole cells so that x mod 8 stays what the case asks for.
int16_t next_x(int& i, int shift, int width) {
    i = (i + 1) % (600 / width);
    return int16_t(i * width + shift);
}

// The same dots into memory with no adapter in between: each byte of dots is
// 8 pixels, merged into the buffer with one load and one store.
void put_dots(uint8_t* fb, int x, int y, const uint8_t* rows, int row_bytes, uint8_t colour) {
    const uint64_t c = bench::spread8(colour);
    for (int r = 0; r < 16; ++r) {
        for (int k = 0; k < row_bytes; ++k) {
            const uint64_t m = bench::dot_masks()[rows[r * row_bytes + k]];
            uint8_t* at = fb + (y + r) * 640 + x + 8 * k;
            bench::store8(at, (bench::load8(at) & ~m) | (c & m));
        }
    }
}

uint8_t* linear_buffer() {
    static std::vector<uint8_t> fb(640 * 480);
    return fb.data();
}

void BM_AsciiGlyph(benchmark::State& state) {
    test_support::boot_test_screen(test_support::VGA_MODE, '6');
    const int shift = int(state.range(0));
    int i = 0, j = 0;
    auto draw = [&](benchmark::IterationCount k) { draw_ascii_glyph(next_x(i, shift, 8), 100, int16_t('A' + k % 64), 15); };
    benchmark::IterationCount n = 0;
    for (auto _ : state) draw(n++);
    bench::compare(state, "x_linear", draw, [&](benchmark::IterationCount k) {
        uint8_t* fb = linear_buffer();
        put_dots(fb, next_x(j, shift, 8), 100, pc::ascii_glyph(uint8_t('A' + k % 64)), 1, 15);
        benchmark::DoNotOptimize(fb);
        benchmark::ClobberMemory();
    });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AsciiGlyph)->ArgName("x_mod_8")->Arg(0)->Arg(3);

void BM_HanziGlyph(benchmark::State& state) {
    const char system = SYSTEMS[state.range(1)];
    test_support::boot_test_screen(test_support::VGA_MODE, system);
    const int shift = int(state.range(0));
    int i = 0, j = 0;
    auto draw = [&](benchmark::IterationCount k) { draw_hanzi_glyph(next_x(i, shift, 16), 100, CODES[k % 4], 15); };
    benchmark::IterationCount n = 0;
    for (auto _ : state) draw(n++);
    bench::compare(state, "x_linear", draw, [&](benchmark::IterationCount k) {
        uint8_t* fb = linear_buffer();
        put_dots(fb, next_x(j, shift, 16), 100, pc::gb2312_glyph(CODES[k % 4]), 2, 15);
        benchmark::DoNotOptimize(fb);
        benchmark::ClobberMemory();
    });
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string("system ") + system);
}
BENCHMARK(BM_HanziGlyph)->ArgNames({"x_mod_8", "system"})->ArgsProduct({{0, 3}, {0, 1, 2, 3, 4}});

}  // namespace

BENCHMARK_MAIN();
