// Glyph draws per second: the whole path (font-source adapter, resident system,
// plane writes through the adapter registers), beside the same dots stored into
// a plain byte-per-pixel buffer.
#include <benchmark/benchmark.h>

#include <vector>

#include "fonts/fonts.h"
#include "pc/machine.h"
#include "pc/resident.h"
#include "screen/screen.h"

namespace {

constexpr uint16_t CODES[] = {0xBBB7, 0xBEB3, 0xC9E8, 0xB6A8};  // 环境设定
constexpr char SYSTEMS[] = {'6', '1', '4', '9', 'A'};

void boot(char system) {
    pc::reset_machine();
    pc::load_ascii_font();
    pc::load_chinese_system(system);
    reset_font_source();
    select_font_source(system);
    fetch_font_vector();
}

// x advances by whole cells so that x mod 8 stays what the case asks for.
int16_t next_x(int& i, int shift, int width) {
    i = (i + 1) % (600 / width);
    return int16_t(i * width + shift);
}

void BM_AsciiGlyph(benchmark::State& state) {
    boot('6');
    int shift = int(state.range(0)), i = 0;
    uint8_t ch = 'A';
    for (auto _ : state) draw_ascii_glyph(next_x(i, shift, 8), 100, int16_t(ch++ & 0x7F), 15);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AsciiGlyph)->ArgName("x_mod_8")->Arg(0)->Arg(3);

void BM_HanziGlyph(benchmark::State& state) {
    char system = SYSTEMS[state.range(1)];
    boot(system);
    int shift = int(state.range(0)), i = 0;
    unsigned n = 0;
    for (auto _ : state) draw_hanzi_glyph(next_x(i, shift, 16), 100, CODES[n++ % 4], 15);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string("system ") + system);
}
BENCHMARK(BM_HanziGlyph)->ArgNames({"x_mod_8", "system"})->ArgsProduct({{0, 3}, {0, 1, 2, 3, 4}});

// The same dots into memory with no adapter in between.
void put_dots(std::vector<uint8_t>& fb, int x, int y, const uint8_t* rows, int row_bytes, uint8_t colour) {
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < row_bytes * 8; ++c)
            if ((rows[r * row_bytes + c / 8] >> (7 - c % 8)) & 1) fb[size_t((y + r) * 640 + x + c)] = colour;
}

void BM_AsciiLinearBuffer(benchmark::State& state) {
    std::vector<uint8_t> fb(640 * 480);
    int shift = int(state.range(0)), i = 0;
    uint8_t ch = 'A';
    for (auto _ : state) {
        put_dots(fb, next_x(i, shift, 8), 100, pc::ascii_glyph(ch++ & 0x7F), 1, 15);
        benchmark::DoNotOptimize(fb.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AsciiLinearBuffer)->ArgName("x_mod_8")->Arg(0)->Arg(3);

void BM_HanziLinearBuffer(benchmark::State& state) {
    std::vector<uint8_t> fb(640 * 480);
    int shift = int(state.range(0)), i = 0;
    unsigned n = 0;
    for (auto _ : state) {
        put_dots(fb, next_x(i, shift, 16), 100, pc::gb2312_glyph(CODES[n++ % 4]), 2, 15);
        benchmark::DoNotOptimize(fb.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HanziLinearBuffer)->ArgName("x_mod_8")->Arg(0)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
