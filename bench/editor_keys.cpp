// A character typed and one deleted with Backspace in a 60 x 15 window at the
// start, the middle and the end of long texts, screen work included: the cost
// per key must not grow with the text. x_100_bytes: the time beside the same
// keys at the same place in a text of 100 bytes.
#include <benchmark/benchmark.h>

#include "bench/reference.h"

#include "tests/support/test_machine.h"

#include <string>
#include <utility>

#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/motion.h"
#include "editor/store.h"
#include "fonts/fonts.h"
#include "pc/machine.h"
#include "pc/resident.h"
#include "screen/screen.h"

namespace {

std::string g_text;

void boot(int len) {
    test_support::boot_test_screen(test_support::VGA_MODE, '6', 512 * 1024);
    g_edit_insert = 1;
    g_text.clear();
    while (int(g_text.size()) < len) {
        size_t k = g_text.size();
        if (k % 47 == 46)
            g_text += '\n';
        else if (k % 5 == 0 && int(k) + 2 <= len)
            g_text += "\xC4\xE3";
        else
            g_text += char('a' + k % 26);
    }
    editor_setup(10, 3, 69, 17, 32000, 15);
    editor_load(g_text.data(), int16_t(g_text.size()));
}

// The cursor onto the start of display line `line` (shown on the top row), then
// on to the end of that line's text when asked.
void place(int where) {
    int count = 0;
    for (LineStart* l = g_edit_lines; l; l = l->next) ++count;
    int target = where == 0 ? 1 : where == 1 ? count / 2 : count;
    LineStart* l = g_edit_lines;
    while (l->line_no < target) l = l->next;
    g_edit_cur_line = l;
    g_edit_pos = l->start;
    g_edit_line_no = l->line_no;
    g_edit_row = g_edit_top;
    g_edit_col = g_edit_left;
    draw_rows_from(l, g_edit_top, g_edit_bottom);
    if (where == 1)
        for (int k = 0; k < 20; ++k) cursor_right();
    if (where == 2)
        while (cursor_right() > 0) {
        }
}

void type_and_backspace() {
    type_text("x", 1);
    cursor_back();
    TextPos from = g_edit_pos, to = g_edit_pos;
    erase_range(from, to);
    benchmark::DoNotOptimize(g_edit_col);
}

void BM_TypeAndBackspace(benchmark::State& state) {
    boot(int(state.range(0)));
    place(int(state.range(1)));
    for (auto _ : state) type_and_backspace();
    // Rounds as bench::compare runs them; the editor is one set of globals, so
    // each side of a round loads its text first.
    const benchmark::IterationCount per_round = state.iterations() / bench::ROUNDS + 1;
    auto side = [&](int len) {
        boot(len);
        place(int(state.range(1)));
        const auto start = bench::Clock::now();
        for (benchmark::IterationCount i = 0; i < per_round; ++i) type_and_backspace();
        return bench::seconds_since(start);
    };
    state.counters["x_100_bytes"] = bench::median_ratio([&](int) {
        const double t = side(int(state.range(0)));
        return std::pair<double, double>{t, side(100)};
    });
    static const char* where[] = {"start", "middle", "end"};
    state.SetLabel(std::to_string(state.range(0)) + " bytes, " + where[state.range(1)]);
}

}  // namespace

BENCHMARK(BM_TypeAndBackspace)->ArgsProduct({{100, 4096, 30000}, {0, 1, 2}});
BENCHMARK_MAIN();
