#include "editor/motion.h"

#include "editor/layout.h"
#include "editor/store.h"
#include "screen/cursor.h"
#include "screen/scroll.h"

namespace {

constexpr uint8_t LINE_BREAK = 10;

void scroll_window_up() {
    scroll_up(uint16_t(g_edit_left), uint16_t(g_edit_top), uint16_t(g_edit_right), uint16_t(g_edit_bottom));
}
void scroll_window_down() {
    scroll_down(uint16_t(g_edit_left), uint16_t(g_edit_top), uint16_t(g_edit_right), uint16_t(g_edit_bottom));
}

// The cursor's row and the one below it.
int16_t draw_cursor_rows() { return draw_rows_from(g_edit_cur_line, g_edit_row, int16_t(g_edit_row + 1)); }

// Width of the character at pos, 0 at the end.
int16_t width_at(TextPos pos) { return step_char(&pos); }

int16_t ensure_next_records(int16_t count) {
    if (g_edit_cur_line && !g_edit_cur_line->next) return relayout_lines(32766, count);
    return 1;
}

int16_t left_into_previous_line(int16_t w, bool scroll) {
    if (g_edit_col - w >= g_edit_left) {
        g_edit_col -= w;
        return w;
    }
    if (!g_edit_cur_line || !g_edit_cur_line->prev) {  // cannot happen with sound records
        g_edit_col = g_edit_left;
        return w;
    }
    g_edit_line_no -= 1;
    g_edit_cur_line = g_edit_cur_line->prev;
    if (g_edit_row == g_edit_top) {
        if (scroll) scroll_window_down();
        if (draw_edit_row(g_edit_top) < 0) return -1;
    } else {
        g_edit_row -= 1;
    }
    g_edit_col = column_on_line(g_edit_cur_line->start, g_edit_pos);
    return w;
}

// Moves the cursor (in the first column) into the previous row, scrolling when it
// is on the top row.
void up_one_row() {
    if (g_edit_row == g_edit_top)
        scroll_window_down();
    else
        g_edit_row -= 1;
}

}  // namespace

int16_t column_on_line(TextPos start, const TextPos& pos) {
    int16_t x = g_edit_left;
    for (int16_t guard = 0; !same_pos(start, pos) && guard <= g_edit_right - g_edit_left + 2; ++guard) {
        int16_t w = step_char(&start);
        if (w == 0) break;
        x += w;
    }
    return x;
}

int16_t cursor_right() {
    if (!g_edit_lines || !g_edit_cur_line) return 0;
    if (ensure_next_records(5) < 0) return -1;
    int16_t w = step_char(&g_edit_pos);
    if (w == 0) return 0;
    LineStart* next = g_edit_cur_line->next;
    if (next && same_pos(g_edit_pos, next->start)) {
        g_edit_line_no += 1;
        g_edit_cur_line = next;
        if (g_edit_row == g_edit_bottom) {
            scroll_window_up();
            if (draw_edit_row(g_edit_bottom) < 0) return -1;
        } else {
            g_edit_row += 1;
        }
        g_edit_col = g_edit_left;
    } else {
        g_edit_col += w;
    }
    return w;
}

int16_t cursor_left() {
    int16_t w = back_char(&g_edit_pos);
    if (w == 0) return 0;
    return left_into_previous_line(w, true);
}

int16_t cursor_back() {
    int16_t w = back_char(&g_edit_pos);
    if (w == 0) return 0;
    return left_into_previous_line(w, false);
}

int16_t seek_want_column() {
    if (!g_edit_lines || !g_edit_cur_line) return 0;
    if (ensure_next_records(5) < 0) return -1;
    TextPos p = g_edit_cur_line->start;
    const LineStart* next = g_edit_cur_line->next;
    int16_t x = g_edit_left;
    while (x <= g_edit_want_col) {
        g_edit_col = x;
        g_edit_pos = p;
        int16_t w = step_char(&p);
        if (w == 0) return 1;
        x += w;
        if (next && same_pos(p, next->start)) return 1;
    }
    return 1;
}

int16_t type_text(const char* src, int16_t n) {
    // A lone lead byte at the end of the text takes the first byte typed after it
    // as its trail: the cursor steps onto it, and the echo starts there.
    TextPos before = g_edit_pos;
    bool joined = n > 0 && byte_at(g_edit_pos) < 0 && back_char(&before) == 1 && is_gb_byte(uint8_t(byte_at(before)));
    if (joined) {
        if (cursor_left() < 0) return -1;
        step_byte(&g_edit_pos);
    }
    TextPos at;
    int16_t r = insert_bytes(src, n, &at);
    if (r <= 0) {
        if (joined) {  // nothing went in: the cursor goes back behind the lead byte
            back_byte(&g_edit_pos);
            if (cursor_right() < 0) return -1;
        }
        return r;
    }
    if (joined) back_byte(&at);
    // Text that ends in a lead byte (a hook's or a damaged clip) takes the byte
    // after it as its trail: the cursor goes behind that character, not into it.
    // Walked on what went in, which a full text may have cut short.
    for (TextPos p = at; !same_pos(p, g_edit_pos);) {
        int16_t b = byte_at(p);
        if (b < 0 || step_byte(&p) == 0) break;
        if (!is_gb_byte(uint8_t(b))) continue;
        if (same_pos(p, g_edit_pos)) {
            if (byte_at(g_edit_pos) >= 0) step_byte(&g_edit_pos);
            break;
        }
        step_byte(&p);
    }
    if (g_edit_col == g_edit_left && g_edit_lines && g_edit_cur_line && !is_gb_byte(uint8_t(byte_at(at)))) {
        // The row above may end one column short (a double-byte character did not
        // fit); a single-byte character typed at this row's start moves up into it.
        TextPos b = at;
        int16_t w = back_char(&b);
        LineStart* prev = g_edit_cur_line->prev;
        if (w != 0 && prev) {
            int16_t x = column_on_line(prev->start, b);
            if (x == g_edit_right - w && byte_at(b) != LINE_BREAK) {
                step_byte(&at);
                g_edit_cur_line->start = at;
                // A one-row window has no row for the line above: it stays unseen.
                bool shown = g_edit_row > g_edit_top || g_edit_top < g_edit_bottom;
                if (g_edit_row == g_edit_top && shown) {
                    scroll_window_down();
                    g_edit_row += 1;
                }
                if (shown) {
                    LineStart* keep = g_edit_cur_line;
                    g_edit_cur_line = prev;
                    int16_t d = draw_edit_row(int16_t(g_edit_row - 1));
                    g_edit_cur_line = keep;
                    if (d < 0) return -1;
                }
            }
        }
        g_edit_col = g_edit_left;
    }
    if (g_edit_col == g_edit_left && g_edit_lines && g_edit_cur_line) g_edit_cur_line->start = at;

    TextPos p = at;
    while (!same_pos(p, g_edit_pos)) {
        int16_t b = byte_at(p);
        if (b < 0) break;
        step_byte(&p);
        if (is_gb_byte(uint8_t(b))) {
            int16_t t = byte_at(p);
            if (t < 0) {
                echo_byte(' ');  // a lone lead byte at the end of the text
                continue;
            }
            step_byte(&p);
            echo_pair(uint8_t(b), uint8_t(t));
        } else {
            echo_byte(uint8_t(b));
            if (b == LINE_BREAK)
                while (g_edit_col <= g_edit_right && g_edit_col != g_edit_left) echo_byte(' ');
        }
    }
    if (g_edit_col == g_edit_right && g_edit_left != g_edit_right && width_at(g_edit_pos) == 2) echo_byte(' ');

    if (!g_edit_lines) {
        if (relayout_lines(0, g_edit_line_no) < 0) return -1;
        g_edit_cur_line = g_edit_lines;
    } else {
        int16_t k = g_edit_cur_line ? g_edit_cur_line->line_no : int16_t(1);
        if (relayout_lines(k, int16_t(g_edit_line_no - k + 2)) < 0) return -1;
        if (!g_edit_cur_line) g_edit_cur_line = g_edit_lines;
    }
    while (g_edit_cur_line && g_edit_cur_line->line_no != g_edit_line_no && g_edit_cur_line->next)
        g_edit_cur_line = g_edit_cur_line->next;
    move_cursor(uint16_t(g_edit_col), uint16_t(g_edit_row));
    g_edit_want_col = g_edit_col;
    return draw_rows_from(g_edit_cur_line, g_edit_row, g_edit_bottom) < 0 ? -1 : 1;
}

int16_t erase_range(TextPos from, TextPos to) {
    if (!g_edit_lines || !g_edit_chunks || !g_edit_cur_line) return 0;
    delete_bytes(from, to);
    if (!g_edit_chunks) return 0;

    if (g_edit_col != g_edit_left && g_edit_col != g_edit_right) {
        if (relayout_lines(int16_t(g_edit_line_no - 1), 3) < 0) return -1;
        return draw_cursor_rows() < 0 ? -1 : 1;
    }
    if (g_edit_col == g_edit_left && g_edit_line_no == 1) {
        if (relayout_lines(0, 2) < 0) return -1;
        g_edit_cur_line = g_edit_lines;
        return draw_cursor_rows() < 0 ? -1 : 1;
    }
    if (g_edit_col == g_edit_left) {
        int16_t w1 = width_at(g_edit_pos);
        TextPos q = g_edit_pos;
        int16_t w0 = back_char(&q);
        LineStart* prev = g_edit_cur_line->prev;
        int16_t x = w0 && prev ? column_on_line(prev->start, q) : int16_t(0);
        bool after_break = byte_at(q) == LINE_BREAK;
        if (w0 && prev && x == g_edit_right - w0 && w1 == 1 && !after_break) {
            // The single-byte character now at the cursor fits the free last column above.
            g_edit_cur_line = prev;
            g_edit_col = g_edit_right;
            g_edit_line_no -= 1;
            up_one_row();
            if (relayout_lines(g_edit_line_no, 2) < 0) return -1;
        } else if (w0 && prev && w1 == 0 && x <= g_edit_right - w0 && !after_break) {
            // The now empty last row is given up.
            g_edit_cur_line = prev;
            g_edit_line_no -= 1;
            if (relayout_lines(g_edit_line_no, 0) < 0) return -1;
            up_one_row();
            g_edit_col = int16_t(x + w0);
            if (relayout_lines(g_edit_line_no, 2) < 0) return -1;
        } else {
            g_edit_cur_line->start = g_edit_pos;
            if (relayout_lines(g_edit_line_no, 2) < 0) return -1;
        }
        return draw_cursor_rows() < 0 ? -1 : 1;
    }
    // In the last column: a double-byte character cannot start there.
    if (g_edit_left != g_edit_right && width_at(g_edit_pos) == 2) {
        if (relayout_lines(g_edit_line_no, 2) < 0) return -1;
        if (draw_edit_row(g_edit_row) < 0) return -1;
        if (g_edit_cur_line->next) {
            g_edit_col = g_edit_left;
            g_edit_cur_line = g_edit_cur_line->next;
            g_edit_line_no += 1;
            if (g_edit_row == g_edit_bottom) {
                scroll_window_up();
                if (draw_edit_row(g_edit_bottom) < 0) return -1;
            } else {
                g_edit_row += 1;
            }
        }
    }
    if (relayout_lines(g_edit_line_no, 2) < 0) return -1;
    return draw_cursor_rows() < 0 ? -1 : 1;
}
