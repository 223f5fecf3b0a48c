// The layout's walks: over the chunks, against the wrapping rule worked out on
// the plain bytes (from every position of random texts cut into random chunks,
// in windows of every width that matters, the same next line start, and as the
// store's steps designate it: a byte by the chunk that holds it, the end of the
// text by the last chunk); drawing a display line from its record; and over
// the line records, which the cursor's record shortens without changing what
// comes out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor_fixture.h"

using namespace edtest;

namespace {

// Letters, line breaks, double-byte characters, and lead-range bytes whose
// follower is no trail (they still take it as one).
std::string random_text(std::mt19937& rng, size_t len) {
    std::string t;
    while (t.size() < len) {
        switch (rng() % 8) {
            case 0: t += '\n'; break;
            case 1: case 2: case 3: t += "\xC4\xE3"; break;
            case 4: t += char(0xA1 + rng() % 0x5E); break;
            default: t += char('a' + rng() % 26); break;
        }
    }
    return t;
}

// Cuts at random places, pieces of 1 to 80 bytes.
std::vector<std::string> random_pieces(std::mt19937& rng, const std::string& t) {
    std::vector<std::string> pieces;
    const size_t most = rng() % 2 ? 80 : 1 + rng() % 6;
    for (size_t at = 0; at < t.size();) {
        size_t n = std::min(t.size() - at, 1 + rng() % most);
        pieces.push_back(t.substr(at, n));
        at += n;
    }
    return pieces;
}

std::string where(const std::string& t, const std::vector<std::string>& pieces, int w, const TextPos& from) {
    std::string s = "width " + std::to_string(w) + ", from offset " + std::to_string(offset_of(from)) + ", pieces";
    for (const std::string& p : pieces) s += " " + std::to_string(p.size());
    s += ", text \"";
    for (char ch : t) s += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return s + "\"";
}

// Random texts in random chunks on a machine with a screen, each in windows of
// the widths that matter (left column 10): check(text, pieces, width).
template <typename Check>
void for_random_layouts(unsigned seed, int rounds, Check check) {
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; ++round) {
        boot_editor_screen();
        const std::string t = random_text(rng, 1 + rng() % 300);
        const std::vector<std::string> pieces = random_pieces(rng, t);
        build(pieces);
        for (int16_t w : {1, 2, 3, 4, 7, 10, 60}) {
            set_edit_window(10, 3, int16_t(10 + w - 1), 17);
            check(t, pieces, w);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(LayoutWalk, NextLineStartFollowsTheRuleFromEveryPosition) {
    for_random_layouts(20240601, 200, [](const std::string& t, const std::vector<std::string>& pieces, int16_t w) {
        for (size_t off = 0; off <= t.size(); ++off) {
            const TextPos from = pos_at(int(off));
            const size_t next = next_display_start(t, off, w);
            const TextPos want = pos_at(int(next == std::string::npos ? t.size() : next));
            TextPos got = from;
            const int16_t r = next_line_start(&got);
            ASSERT_EQ(r, next == std::string::npos ? 0 : 1) << where(t, pieces, w, from);
            ASSERT_TRUE(same_pos(got, want)) << where(t, pieces, w, from) << ": offset " << offset_of(got)
                                             << " index " << got.index << ", want offset " << offset_of(want)
                                             << " index " << want.index;
        }
        TextPos before{nullptr, 0};  // the text's first line starts at its first byte
        ASSERT_EQ(next_line_start(&before), 1);
        ASSERT_TRUE(same_pos(before, TextPos{g_edit_chunks, 0}));
    });
}

TEST(LayoutWalk, EveryDisplayLineIsDrawnAsTheRuleShowsIt) {
    for_random_layouts(99, 60, [](const std::string& t, const std::vector<std::string>& pieces, int16_t w) {
        g_edit_cur_line = nullptr;
        ASSERT_EQ(relayout_lines(0, 32766), 1);
        const std::vector<size_t> starts = layout_starts(t, w);
        size_t k = 0;
        for (LineStart* l = g_edit_lines; l; l = l->next, ++k) {
            g_edit_cur_line = l;
            const int16_t row = int16_t(3 + k % 15);
            ASSERT_EQ(draw_edit_row(row), 1);
            const size_t to = k + 1 < starts.size() ? starts[k + 1] : t.size();
            std::string got;
            for (int16_t c = 10; c < 10 + w; ++c) {
                const ScreenCell& cell = map_cell(uint16_t(c), uint16_t(row));
                got += char(cell.ch);
                EXPECT_EQ(cell.char_colour, uint16_t(g_edit_attr >> 5)) << "column " << c;
            }
            ASSERT_EQ(got, render_line(t, starts[k], to, w)) << where(t, pieces, w, l->start) << ", line " << k + 1;
        }
    });
}

TEST(LayoutWalk, RelayoutKeepsReusesAndReleasesTheSameRecordsFromAnyCursor) {
    std::mt19937 rng(7);
    power_on();
    const std::string t = random_text(rng, 400);
    build(random_pieces(rng, t));
    g_edit_left = 0;
    g_edit_right = 9;
    const std::vector<size_t> starts = layout_starts(t, 10);
    const int lines = int(starts.size());
    ASSERT_GT(lines, 40);
    struct Case {
        int cursor;  // the cursor's record, 0 for none
        int keep, count;
    } cases[] = {
        {0, 0, 3},      {0, 5, 2},       {1, 0, 2},      {1, 1, 3},      {20, 0, 2},     {20, 1, 2},
        {20, 9, 2},     {20, 10, 2},     {20, 11, 2},    {20, 19, 3},    {20, 20, 2},    {20, 21, 0},
        {20, 25, 5},    {40, 39, 3},     {40, 2, 2},     {40, 21, 2},    {40, 40, 32766}, {lines, lines - 1, 3},
        {lines, 32766, 2}, {20, 32766, 2}, {40, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cursor record " + std::to_string(c.cursor) + ", keep " + std::to_string(c.keep) + ", count " +
                     std::to_string(c.count));
        g_edit_cur_line = nullptr;
        ASSERT_EQ(relayout_lines(0, 32766), 1);
        std::vector<LineStart*> before;
        for (LineStart* l = g_edit_lines; l; l = l->next) before.push_back(l);
        ASSERT_EQ(int(before.size()), lines);
        g_edit_cur_line = c.cursor ? before[size_t(c.cursor - 1)] : nullptr;
        const unsigned blocks = pc::far_heap_blocks();

        ASSERT_EQ(relayout_lines(int16_t(c.keep), int16_t(c.count)), 1);
        // The first keep records stay, the next count are laid out again in place,
        // the rest are released; the cursor's record goes only with them.
        const int left = std::min(lines, c.keep + c.count);
        std::vector<LineStart*> after;
        for (LineStart* l = g_edit_lines; l; l = l->next) after.push_back(l);
        ASSERT_EQ(int(after.size()), left);
        for (int k = 0; k < left; ++k) {
            EXPECT_EQ(after[size_t(k)], before[size_t(k)]) << "record " << k + 1;
            EXPECT_EQ(after[size_t(k)]->line_no, k + 1);
            EXPECT_EQ(after[size_t(k)]->prev, k ? after[size_t(k - 1)] : nullptr);
            EXPECT_EQ(offset_of(after[size_t(k)]->start), int(starts[size_t(k)])) << "record " << k + 1;
        }
        EXPECT_EQ(pc::far_heap_blocks(), blocks - unsigned(lines - left));
        LineStart* cursor_now = c.cursor == 0 ? nullptr : c.cursor <= left ? before[size_t(c.cursor - 1)]
                                                                            : (left ? after.back() : nullptr);
        EXPECT_EQ(g_edit_cur_line, cursor_now);
    }
}

}  // namespace
