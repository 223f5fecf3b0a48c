// Long random edit sequences against a plain byte string doing the same edits,
// in a far heap small enough that the store has to compact.
#include <gtest/gtest.h>

#include <random>

#include "store_fixture.h"
#include "text_model.h"

using namespace edtest;

namespace {

std::string random_text(std::mt19937& rng, int max_chars) {
    return random_chars(rng, std::uniform_int_distribution<int>(1, max_chars)(rng), "\n");
}

int chunk_count() { return int(counts().size()); }

// Line starts before the cursor keep their byte through any edit at the cursor,
// so they show whether compaction moved them along with the text.
void plant_line_starts(std::vector<LineStart>& lines, std::vector<int>& offs, const TextModel& m, std::mt19937& rng) {
    std::vector<size_t> starts = m.char_starts();
    size_t below = 0;
    while (below < starts.size() && starts[below] < m.cursor) ++below;
    lines.assign(below ? 4 : 0, LineStart{});
    offs.clear();
    g_edit_lines = nullptr;
    for (size_t k = 0; k < lines.size(); ++k) {
        int off = int(starts[rng() % below]);
        offs.push_back(off);
        lines[k] = {k ? &lines[k - 1] : nullptr, k + 1 < lines.size() ? &lines[k + 1] : nullptr, pos_at(off),
                    int16_t(k + 1)};
    }
    if (!lines.empty()) g_edit_lines = &lines[0];
}

TEST(TextStoreModel, RandomEditsMatchAByteString) {
    const int kRuns = 6, kSteps = 3000;
    int compactions = 0, failures = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        std::mt19937 rng(1234u + unsigned(run));
        // A few chunks more than a full text needs: splitting leaves half-empty
        // chunks, so the heap runs out long before the text is full. Some runs get
        // less than a full text needs, so that memory really runs out.
        int16_t max_len = int16_t(run % 2 ? 2000 : 600);
        power_on(uint32_t(run % 3 == 2 ? max_len / 100 : max_len / 80 + 6) * 128);
        TextModel m;
        m.max_len = g_edit_max_len = max_len;
        std::vector<LineStart> lines;
        std::vector<int> line_offs;
        for (int step = 0; step < kSteps; ++step) {
            SCOPED_TRACE(step);
            plant_line_starts(lines, line_offs, m, rng);
            int op = std::uniform_int_distribution<int>(0, 9)(rng);
            if (op < 5) {
                bool ins = rng() % 3 != 0;
                g_edit_insert = ins ? 1 : 0;
                std::string src = random_text(rng, rng() % 4 ? 3 : 120);
                size_t cursor_before = m.cursor;
                int chunks_before = chunk_count();
                TextPos at;
                int16_t r = insert_bytes(src.data(), int16_t(src.size()), &at);
                TextModel alt = m;
                int want = m.insert(src, ins);
                if (r == -1) {
                    ++failures;
                    m = alt;
                    want = m.insert(src, ins, false);
                }
                ASSERT_EQ(r, want) << "insert " << src.size() << " bytes";
                if (r == 1) {
                    ASSERT_EQ(offset_of(at), int(cursor_before));
                }
                // Insertion alone never lowers the number of chunks.
                if (chunk_count() < chunks_before) ++compactions;
            } else if (op < 8 && !m.text.empty()) {
                // Delete a few characters, or many, from the cursor.
                size_t n = rng() % 3 ? 1 + rng() % 5 : 1 + rng() % 400;
                size_t end = m.cursor;
                for (size_t k = 0; k < n && end < m.text.size(); ++k) end += m.width_at(end);
                if (end > m.cursor) {
                    delete_bytes(pos_at(int(m.cursor)), pos_at(int(end - 1)));
                    m.text.erase(m.cursor, end - m.cursor);
                }
            } else {
                std::vector<size_t> starts = m.char_starts();
                m.cursor = starts[rng() % starts.size()];
                g_edit_pos = pos_at(int(m.cursor));
            }
            ASSERT_EQ(text(), m.text);
            ASSERT_EQ(offset_of(g_edit_pos), int(m.cursor));
            for (size_t k = 0; k < lines.size(); ++k)
                ASSERT_EQ(offset_of(lines[k].start), line_offs[k]) << "line start " << k;
            expect_invariants("after step");
            if (HasFailure()) return;
        }
        g_edit_lines = nullptr;
    }
    RecordProperty("compactions", compactions);
    RecordProperty("failures", failures);
    EXPECT_GT(compactions, 30);
    EXPECT_GT(failures, 0);
}

}  // namespace
