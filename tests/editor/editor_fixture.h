// A screen, a keyboard driven from a script at every idle moment (the feeder of
// tests/support), and an independent from-scratch layout of the text to compare
// the window with.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/store.h"
#include "fonts/fonts.h"
#include "keyboard/keyboard.h"
#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/resident.h"
#include "pc/vga.h"
#include "screen/screen.h"
#include "store_fixture.h"
#include "tests/support/files.h"
#include "tests/support/key_feeder.h"
#include "tests/support/test_machine.h"

namespace edtest {

using pc::Key;
using test_support::held_down;
using test_support::key;
using test_support::KeyFeeder;
using test_support::keys;
using test_support::NoMoreKeys;
using test_support::Step;
using test_support::store_typed;
using test_support::typed;

inline void boot_editor_screen(uint32_t heap = 256 * 1024) {
    test_support::boot_test_screen(test_support::VGA_MODE, '6', heap);
    reset_editor_state();
}

// Row r of the window as the map holds it, into s.
inline void window_row(int16_t r, std::string& s) {
    s.resize(size_t(std::max(g_edit_right - g_edit_left + 1, 0)));
    for (int16_t c = g_edit_left; c <= g_edit_right; ++c)
        s[size_t(c - g_edit_left)] = char(map_cell(uint16_t(c), uint16_t(r)).ch);
}

// The window's characters as the map holds them, one string per row.
inline std::vector<std::string> window_rows() {
    std::vector<std::string> rows(size_t(std::max(g_edit_bottom - g_edit_top + 1, 0)));
    for (int16_t r = g_edit_top; r <= g_edit_bottom; ++r) window_row(r, rows[size_t(r - g_edit_top)]);
    return rows;
}

// Where the display line after the one beginning at byte p of text starts in a
// window w columns wide, by the wrapping rule worked out on the plain bytes;
// npos when the text ends within the line.
inline size_t next_display_start(const std::string& t, size_t p, int w) {
    int col = 0;
    while (col < w) {
        if (p >= t.size()) return std::string::npos;
        if (t[p] == '\n') return p + 1;
        bool dbcs = is_gb_byte(uint8_t(t[p])) && p + 1 < t.size();
        if (dbcs) {
            if (col == w - 1 && col > 0) break;
            p += 2;
            col = col == 0 && w == 1 ? w : col + 2;
        } else {
            p += 1;
            col += 1;
        }
    }
    return p;
}

// Display-line starts of text in a window w columns wide, into starts.
inline void layout_starts(const std::string& t, int w, std::vector<size_t>& starts) {
    starts.clear();
    if (t.empty()) return;
    for (size_t p = 0; p != std::string::npos; p = next_display_start(t, p, w)) starts.push_back(p);
}
inline std::vector<size_t> layout_starts(const std::string& t, int w) {
    std::vector<size_t> starts;
    starts.reserve(t.size() / size_t(std::max(w, 1)) + 4);  // more only where lines end early
    layout_starts(t, w, starts);
    return starts;
}

// What a display line from `from` to `to` looks like in a row of w cells, into s.
inline void render_line(const std::string& t, size_t from, size_t to, int w, std::string& s) {
    s.clear();
    for (size_t p = from; p < to && int(s.size()) < w;) {
        uint8_t b = uint8_t(t[p]);
        if (is_gb_byte(b) && p + 1 < t.size()) {
            if (int(s.size()) + 2 <= w) {
                s += t[p];
                s += t[p + 1];
            } else {
                s += ' ';
            }
            p += 2;
        } else {
            s += b == '\n' ? char(25) : is_gb_byte(b) ? ' ' : char(b);
            p += 1;
        }
    }
    s.resize(size_t(w), ' ');
}
inline std::string render_line(const std::string& t, size_t from, size_t to, int w) {
    std::string s;
    render_line(t, from, to, w, s);
    return s;
}

// Display line (from 1) and column of a byte offset.
inline std::pair<int, int> line_and_column(const std::string& t, const std::vector<size_t>& starts, size_t off) {
    if (starts.empty()) return {1, 0};
    size_t line = 0;
    while (line + 1 < starts.size() && starts[line + 1] <= off) ++line;
    int col = 0;
    for (size_t p = starts[line]; p < off;) {
        bool dbcs = is_gb_byte(uint8_t(t[p])) && p + 1 < t.size();
        col += dbcs ? 2 : 1;
        p += dbcs ? 2 : 1;
    }
    return {int(line) + 1, col};
}

// Everything the window, the cursor and the line records should say about the
// text the store holds now.
inline void expect_display_matches_text(const std::string& where) {
    SCOPED_TRACE(where);
    // Kept from call to call with their room: the editor's fuzz target checks at
    // every idle moment, and fresh strings for the text and each row cost it more
    // than the comparisons.
    static std::string t, got, want;
    static std::vector<size_t> starts;
    list_text(g_edit_chunks, t);
    const int w = g_edit_right - g_edit_left + 1;
    const int h = g_edit_bottom - g_edit_top + 1;
    layout_starts(t, w, starts);
    ASSERT_EQ(g_edit_len, int(t.size()));
    auto [line, col] = line_and_column(t, starts, size_t(offset_of(g_edit_pos)));
    EXPECT_EQ(g_edit_line_no, line) << "text \"" << t << "\"";
    EXPECT_EQ(g_edit_col, g_edit_left + col) << "text \"" << t << "\"";
    EXPECT_GE(g_edit_row, g_edit_top);
    EXPECT_LE(g_edit_row, g_edit_bottom);
    EXPECT_EQ(g_cursor_col, uint16_t(g_edit_col));
    EXPECT_EQ(g_cursor_row, uint16_t(g_edit_row));
    int first = g_edit_line_no - (g_edit_row - g_edit_top);
    for (int r = 0; r < h; ++r) {
        int l = first + r;  // display line shown on this row, from 1
        const bool shown = l >= 1 && size_t(l) <= starts.size();
        const size_t to = shown && size_t(l) < starts.size() ? starts[size_t(l)] : t.size();
        window_row(int16_t(g_edit_top + r), got);
        if (shown)
            render_line(t, starts[size_t(l - 1)], to, w, want);
        else
            want.assign(size_t(w), ' ');
        EXPECT_EQ(got, want) << "row " << r << " (display line " << l << ") of \"" << t << "\"";
    }
    int n = 0;
    for (LineStart* rec = g_edit_lines; rec; rec = rec->next, ++n) {
        ASSERT_LT(size_t(n), starts.size()) << "a record past the last display line";
        EXPECT_EQ(rec->line_no, n + 1);
        EXPECT_EQ(offset_of(rec->start), int(starts[size_t(n)])) << "record " << n + 1;
    }
    if (g_edit_chunks) {
        EXPECT_GE(n, std::min<int>(line + 1, int(starts.size())));
    }
}

inline void save_png_on_failure() { test_support::save_screen_on_failure(); }

}  // namespace edtest

namespace edtest {

struct Outcome {
    int16_t ret = 0, result = -5, len = 0;
    uint8_t changed = 0;
    bool own_pointer = false;  // the caller's pointer came back
    std::string text;          // what the returned pointer holds (len bytes)
};

// editor_run over `initial` with the window set up before; the script must end it.
// `at_idle` runs at every idle moment with the step about to be fed.
inline Outcome run_editor(const std::string& initial, std::vector<Step> script,
                          std::function<void(size_t)> at_idle = nullptr) {
    KeyFeeder feeder;
    feeder.script = std::move(script);
    feeder.check = std::move(at_idle);
    feeder.install();
    std::vector<char> buf(initial.begin(), initial.end());
    buf.push_back(0);
    Outcome o;
    char* text = buf.data();
    o.len = int16_t(initial.size());
    try {
        o.ret = editor_run(&text, &o.len, &o.changed, &o.result);
    } catch (NoMoreKeys&) {
        ADD_FAILURE() << "the script ended while the editor still waited";
        pc::set_idle_hook(nullptr);
        return o;
    }
    pc::set_idle_hook(nullptr);
    for (Key k : feeder.down) pc::key_event(k, false);
    o.own_pointer = text == buf.data();
    o.text.assign(text, size_t(o.len < 0 ? 0 : o.len));
    if (!o.own_pointer) pc::farfree(text);
    return o;
}

}  // namespace edtest
