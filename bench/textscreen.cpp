// Repainting the text screen from the cell map, and scrolling an editor-sized window.
#include <benchmark/benchmark.h>

#include "tests/support/test_machine.h"

#include "fonts/fonts.h"
#include "pc/machine.h"
#include "pc/resident.h"
#include "screen/screen.h"

namespace {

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

void BM_RepaintWholeScreen(benchmark::State& state) {
    boot_full_screen();
    const int64_t cells = int64_t(80) * (g_screen_rows + 1);
    for (auto _ : state) redraw_rect(0, 0, 79, g_screen_rows);
    state.SetItemsProcessed(state.iterations() * cells);
    state.counters["cells/s"] = benchmark::Counter(double(cells), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RepaintWholeScreen);

void BM_ScrollUpEditorWindow(benchmark::State& state) {
    boot_full_screen();
    move_cursor(10, 5);
    show_cursor();
    // 60 columns by 15 rows, as an editor window.
    for (auto _ : state) scroll_up(5, 3, 64, 17);
    state.SetItemsProcessed(state.iterations() * 60 * 15);
}
BENCHMARK(BM_ScrollUpEditorWindow);

}  // namespace

BENCHMARK_MAIN();
