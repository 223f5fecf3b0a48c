// Repainting the text screen from the cell map, and scrolling an editor-sized
// window, each beside the same pixels in a plain byte-per-pixel buffer written
// 8 at a time (x_linear).
#include <benchmark/benchmark.h>

#include "tests/support/test_machine.h"

#include <vector>

#include "bench/reference.h"
#include "fonts/fonts.h"
#include "pc/machine.h"
#include "pc/resident.h"
#include "screen/screen.h"

namespace {

constexpr int W = 640;

// A VGA screen whose every row holds mixed ASCII and GB2312 text over patterned
// backgrounds, with grid and bottom lines and a frame.
void boot_full_screen() {
    test_support::boot_test_screen();
    const char* texts[] = {"Card \xBF\xA8\xC6\xAC 0123 \xCA\xFD\xBE\xDD\xBF\xE2 abc ", "\xD6\xD0\xCE\xC4 ascii \xB2\xE2\xCA\xD4 x"};
    for (uint16_t r = 0; r <= g_screen_rows; ++r) {
        set_cell_background(0, r, 79, r, int16_t(1 + r % 7), int16_t(r % 16));
        store_text_rect(0, r, 79, r, texts[r % 2], r % 5 == 0 ? ATTR_INVERSE : 0, int16_t(15 - r % 8));
    }
    record_grid_lines(2, 2, 60, 18, 4, 9);
    record_grid_lines(30, 1, 30, 20, 3, 15);
    record_bottom_lines(0, 10, 78, 10, 7, 12);
    record_frame(40, 3, 70, 12, 6, 14);
}

uint8_t* linear_buffer() {
    static std::vector<uint8_t> buf(size_t(W) * 480);
    return buf.data();
}

// The plain way to repaint the same map: for every cell, its glyph rows and
// colours looked up, then its 18 rows stored 8 pixels at a time (the background
// pattern where the glyph has no dot). Lines and frames are left out.
void repaint_linear(uint8_t* buf) {
    const auto& masks = bench::dot_masks();
    for (uint16_t r = 0; r <= g_screen_rows; ++r) {
        for (uint16_t c = 0; c < 80; ++c) {
            const ScreenCell& cell = map_cell(c, r);
            const PixelPos at = cell_pixel(c, r);
            const uint8_t* glyph = nullptr;
            int step = 1;
            if (cell.attr & ATTR_TRAIL) {
                glyph = pc::gb2312_glyph(uint16_t(map_cell(uint16_t(c - 1), r).ch << 8 | cell.ch)) + 1;
                step = 2;
            } else if (cell.attr & ATTR_LEAD) {
                glyph = pc::gb2312_glyph(uint16_t(cell.ch << 8 | map_cell(uint16_t(c + 1), r).ch));
                step = 2;
            } else if (cell.ch) {
                glyph = pc::ascii_glyph(uint8_t(cell.ch));
            }
            const uint64_t fg = bench::spread8(uint8_t(cell.char_colour)), bg = bench::spread8(uint8_t(cell.bg_colour));
            const uint8_t pattern = FILL_PATTERNS[cell.bg_pattern];
            uint8_t* row = buf + at.y * W + at.x;
            for (int k = 0; k < 18; ++k, row += W) {
                const uint8_t dots = glyph && k >= 1 && k <= 16 ? glyph[(k - 1) * step] : 0;
                const unsigned s = unsigned(at.y + k) & 7;
                const uint8_t p = s ? uint8_t((pattern >> s) | (pattern << (8 - s))) : pattern;
                const uint64_t m = masks[dots];
                bench::store8(row, (fg & m) | (masks[p] & bg & ~m));
            }
        }
    }
}

void BM_RepaintWholeScreen(benchmark::State& state) {
    boot_full_screen();
    const int64_t cells = int64_t(80) * (g_screen_rows + 1);
    auto repaint = [](benchmark::IterationCount) { redraw_rect(0, 0, 79, g_screen_rows); };
    for (auto _ : state) repaint(0);
    bench::compare(state, "x_linear", repaint, [](benchmark::IterationCount) {
        uint8_t* buf = linear_buffer();
        repaint_linear(buf);
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    });
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_RepaintWholeScreen)->Unit(benchmark::kMicrosecond);

void BM_ScrollUpEditorWindow(benchmark::State& state) {
    boot_full_screen();
    move_cursor(10, 5);
    show_cursor();
    // 60 columns by 15 rows, as an editor window.
    auto scroll = [](benchmark::IterationCount) { scroll_up(5, 3, 64, 17); };
    for (auto _ : state) scroll(0);
    // The rows move up one text row; the freed row is cleared.
    const PixelPos top = cell_pixel(5, 3), bottom = cell_pixel(64, 17);
    bench::compare(state, "x_linear", scroll, [=](benchmark::IterationCount) {
        uint8_t* buf = linear_buffer();
        for (int y = top.y; y < bottom.y; ++y)
            for (int x = top.x; x < top.x + 60 * 8; x += 8) bench::store8(buf + y * W + x, bench::load8(buf + (y + 18) * W + x));
        for (int y = bottom.y; y < bottom.y + 18; ++y)
            for (int x = top.x; x < top.x + 60 * 8; x += 8) bench::store8(buf + y * W + x, 0);
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    });
    state.SetItemsProcessed(state.iterations() * 60 * 15);
}
BENCHMARK(BM_ScrollUpEditorWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
