// One character typed and deleted again at the start, the middle and the end of
// texts of growing length: the cost per edit must stay the same.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/store.h"
#include "pc/machine.h"

namespace {

TextPos position_at(int off) {
    for (TextChunk* c = g_edit_chunks; c; c = c->next) {
        if (off < c->count || !c->next) return {c, int16_t(off)};
        off -= c->count;
    }
    return {nullptr, 0};
}

// A text of `len` bytes of ASCII and GB2312, with the cursor at a character start
// at the start (0), middle (1) or end (2).
void make_text(int len, int where) {
    pc::reset_machine(pc::MachineConfig{1024 * 1024});
    g_edit_chunks = g_edit_saved = nullptr;
    g_edit_lines = g_edit_cur_line = nullptr;
    g_edit_max_len = 32767;
    std::string s;
    while (int(s.size()) < len) s += (s.size() % 7 == 0 && int(s.size()) + 2 <= len) ? "\xB0\xA1" : "a";
    TextPos at;
    insert_chunks(s.data(), int16_t(s.size()), nullptr, &at);
    g_edit_len = int16_t(s.size());
    int off = where == 0 ? 0 : where == 2 ? len : len / 2;
    while (off > 0 && off < len && !(s[size_t(off)] == 'a')) --off;  // 'a' is always a character start
    g_edit_pos = position_at(off);
}

void set_label(benchmark::State& state) {
    static const char* where[] = {"start", "middle", "end"};
    state.SetLabel(std::to_string(state.range(0)) + " bytes, " + where[state.range(1)]);
}

void BM_InsertDeleteChar(benchmark::State& state) {
    make_text(int(state.range(0)), int(state.range(1)));
    g_edit_insert = 1;
    const char* ch = state.range(2) ? "\xC4\xE3" : "x";
    int16_t n = state.range(2) ? 2 : 1;
    for (auto _ : state) {
        TextPos at;
        insert_bytes(ch, n, &at);
        TextPos last = at;
        if (n == 2) step_byte(&last);
        delete_bytes(at, last);
        benchmark::DoNotOptimize(g_edit_pos);
    }
    set_label(state);
}

// Overwriting a full text counts the bytes before the cursor.
void BM_OverwriteFullText(benchmark::State& state) {
    make_text(int(state.range(0)), int(state.range(1)));
    g_edit_max_len = g_edit_len;
    g_edit_insert = 0;
    TextPos start = g_edit_pos;
    for (auto _ : state) {
        TextPos at;
        g_edit_pos = start;
        insert_bytes("y", 1, &at);
        benchmark::DoNotOptimize(g_edit_pos);
    }
    set_label(state);
}

void sizes(benchmark::internal::Benchmark* b, bool wide) {
    for (int len : {100, 4096, 32000})
        for (int where : {0, 1, 2}) {
            if (wide)
                for (int dbcs : {0, 1}) b->Args({len, where, dbcs});
            else
                b->Args({len, where});
        }
}

}  // namespace

BENCHMARK(BM_InsertDeleteChar)->Apply([](benchmark::internal::Benchmark* b) { sizes(b, true); });
BENCHMARK(BM_OverwriteFullText)->Apply([](benchmark::internal::Benchmark* b) {
    for (int len : {100, 4096, 32000}) b->Args({len, 1});
});
BENCHMARK_MAIN();
