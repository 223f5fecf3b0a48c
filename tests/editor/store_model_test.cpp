// Long random edit sequences against a plain byte string doing the same edits,
// in a far heap small enough that the store has to compact.
#include <gtest/gtest.h>

#include <random>

#include "store_fixture.h"

using namespace edtest;

namespace {

struct Model {
    std::string text;
    size_t cursor = 0;
    int16_t max_len = 0;

    size_t width_at(size_t i) const {
        return is_gb_byte(uint8_t(text[i])) && i + 1 < text.size() ? 2 : 1;
    }

    // What insert_bytes is to do at the cursor; the result it is to give. Without
    // memory for new bytes, only what overwrites existing text happens.
    int insert(std::string src, bool insert_mode, bool memory = true) {
        long room = max_len - long(text.size());
        if (!insert_mode && room < long(src.size())) room = max_len - long(cursor);
        if (room > 0 && room < long(src.size())) {
            size_t fit = 0;
            while (fit + (is_gb_byte(uint8_t(src[fit])) ? 2 : 1) <= size_t(room))
                fit += is_gb_byte(uint8_t(src[fit])) ? 2 : 1;
            src.resize(fit);
        }
        if (room <= 0 || src.empty()) return 0;
        if (insert_mode || cursor == text.size()) {
            if (!memory) return -1;
            text.insert(cursor, src);
            cursor += src.size();
            return 1;
        }
        size_t k = 0;
        while (k < src.size()) {
            if (cursor == text.size()) {
                if (!memory) return -1;
                text += src.substr(k);
                cursor = text.size();
                break;
            }
            size_t w = width_at(cursor);
            text[cursor] = src[k++];
            if (w == 2) {
                if (k == src.size()) {
                    text[cursor + 1] = ' ';
                    cursor += 1;
                } else {
                    text[cursor + 1] = src[k++];
                    cursor += 2;
                }
            } else {
                cursor += 1;
            }
        }
        return 1;
    }

    std::vector<size_t> char_starts() const {
        std::vector<size_t> v;
        for (size_t i = 0; i < text.size(); i += width_at(i)) v.push_back(i);
        v.push_back(text.size());
        return v;
    }
};

std::string random_text(std::mt19937& rng, int max_chars) {
    std::string s;
    int n = std::uniform_int_distribution<int>(1, max_chars)(rng);
    for (int k = 0; k < n; ++k) {
        int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 5) {
            s += char('a' + rng() % 26);
        } else if (kind < 9) {
            s += char(0xB0 + rng() % 0x47);
            s += char(0xA1 + rng() % 0x5E);
        } else {
            s += '\n';
        }
    }
    return s;
}

int chunk_count() { return int(counts().size()); }

// Line starts before the cursor keep their byte through any edit at the cursor,
// so they show whether compaction moved them along with the text.
void plant_line_starts(std::vector<LineStart>& lines, std::vector<int>& offs, const Model& m, std::mt19937& rng) {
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
        Model m;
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
                Model alt = m;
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
