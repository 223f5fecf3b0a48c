#include "editor/layout.h"

#include <cstdio>

#include "editor/store.h"
#include "pc/farheap.h"
#include "runtime/memory.h"
#include "screen/cursor.h"
#include "screen/scroll.h"
#include "screen/text.h"

namespace {

constexpr uint8_t LINE_BREAK = 10;
constexpr uint8_t LINE_BREAK_GLYPH = 25;  // the down arrow

const char TEXT_INSERT[] = "\xB2\xE5\xC8\xEB";     // 插入
const char TEXT_OVERWRITE[] = "\xB8\xB2\xB8\xC7";  // 覆盖
const char TEXT_LINE[] = "\xD0\xD0";               // 行
const char TEXT_COLUMN[] = "\xC1\xD0";             // 列
const char TEXT_OF[] = "\xA3\xAF";                 // ／

// g_edit_attr packs the colour from bit 5 up and four flag bits from bit 1. Colour 15 gives 15 *
// 32 + 1 = 481: the flags are 240 & 15 = 0 and the colour is 481 >> 5 = 15.
uint16_t cell_flags() { return uint16_t((g_edit_attr >> 1) & 15); }
int16_t row_colour() { return int16_t(g_edit_attr >> 5); }
int16_t echo_colour() { return int16_t((g_edit_attr >> 5) & 7); }

void blank_cells(int16_t from, int16_t row) {
    for (int16_t x = from; x <= g_edit_right; ++x) put_char(uint16_t(x), uint16_t(row), ' ', cell_flags(), row_colour());
}

// After the cursor passes the right edge.
void wrap_cursor() {
    if (g_edit_col <= g_edit_right) return;
    g_edit_line_no += 1;
    g_edit_col = g_edit_left;
    if (g_edit_row == g_edit_bottom)
        scroll_up(uint16_t(g_edit_left), uint16_t(g_edit_top), uint16_t(g_edit_right), uint16_t(g_edit_bottom));
    else
        g_edit_row += 1;
}

}  // namespace

int16_t edit_width() { return int16_t(g_edit_right - g_edit_left + 1); }

int16_t next_line_start(TextPos* pos) {
    if (!pos->chunk) {
        if (!g_edit_chunks) return -2;
        *pos = {g_edit_chunks, 0};
        return 1;
    }
    const int16_t w = edit_width();
    int16_t col = 0;
    int16_t r;
    do {
        // Characters that end before the last byte of their chunk are stepped
        // over in its text; the character at a chunk's end takes the steps below.
        const TextChunk* c = pos->chunk;
        int i = pos->index, room = w - col;
        if (i >= 0 && room > 0) {
            const uint8_t* text = c->text;
            const int last = c->count - 1;
            while (i < last) {
                const uint8_t b = text[i];
                if (b == LINE_BREAK) {
                    pos->index = int16_t(i + 1);
                    return 1;
                }
                if (is_gb_byte(b)) {
                    // A pair that reaches the chunk's last byte is left to step_char, which can
                    // cross into the next chunk; a pair with a single column left needs the
                    // give-back below.
                    if (i + 1 >= last || room < 2) break;
                    i += 2;
                    room -= 2;
                } else {
                    i += 1;
                    room -= 1;
                }
                // A full line ends here even if a line break comes next: in a 10-column window,
                // ten letters and a break put the break at the start of the following line.
                if (room == 0) {
                    pos->index = int16_t(i);
                    return 1;
                }
            }
            pos->index = int16_t(i);
            col = int16_t(w - room);
        }
        if (byte_at(*pos) == LINE_BREAK) return step_byte(pos);
        r = step_char(pos);
        if (r == 2) {
            if (col == w - 1 && col > 0) {
                // A double-byte character never starts in the last column.
                back_byte(pos);
                // step_char has already passed both bytes, so both are given back. In a 10-column
                // window with col at 9, col becomes 10, which ends the loop with *pos on the pair
                // as the next line's start.
                back_byte(pos);
                col += 1;
            } else {
                // In a one-column window it fills a row by itself.
                col = col + 2 > w && col == 0 ? w : int16_t(col + 2);
            }
        } else if (r == 1) {
            col += 1;
        }
    } while (col < w && r > 0);
    // A full row counts as success even when the text ended with it, so a text that exactly fills
    // its last row gets one more, empty line.
    return col == w ? 1 : r;
}

int16_t relayout_lines(int16_t keep, int16_t count) {
    LineStart* prev = nullptr;
    LineStart* cur = g_edit_lines;
    int16_t walked = 0;
    // Records are numbered by their place in the list, so the walk may start at
    // the cursor's record, onward or back: an edit deep in a long text costs no
    // walk over the lines before it.
    if (g_edit_cur_line && keep > 0) {
        LineStart* at = g_edit_cur_line;
        int16_t n = at->line_no;
        if (n > keep && n - keep < keep) {
            for (; n > keep && at->prev; --n) at = at->prev;
        }
        if (n <= keep) {
            prev = at;
            walked = n;
            cur = at->next;
        }
    }
    while (walked < keep && cur) {
        prev = cur;
        cur = cur->next;
        ++walked;
    }
    TextPos pos = prev && keep > 0 ? prev->start : TextPos{nullptr, 0};
    int16_t r = 1;
    for (int16_t j = 1; j <= count && r > 0; ++j) {
        r = next_line_start(&pos);
        if (r <= 0) break;
        if (!cur) {
            hold_position(&pos);
            cur = static_cast<LineStart*>(editor_alloc(sizeof(LineStart)));
            drop_position(&pos);
            if (!cur) return -1;
            append_node(cur, prev, g_edit_lines);
        }
        cur->start = pos;
        cur->line_no = int16_t(walked + j);
        prev = cur;
        cur = cur->next;
    }
    if (prev)
        prev->next = nullptr;
    else
        g_edit_lines = nullptr;
    while (cur) {
        LineStart* next = cur->next;
        if (cur == g_edit_cur_line) g_edit_cur_line = prev;  // never left dangling
        pc::farfree(cur);
        cur = next;
    }
    return 1;
}

int16_t draw_edit_row(int16_t row) {
    if (!g_edit_cur_line || !g_edit_chunks) {
        blank_cells(g_edit_left, row);
        return 0;
    }
    // The last known record may have more text after it. Two more lines are laid out so that the
    // row's end can be read from the next record; if there is still none, the row runs to the end
    // of the text.
    if (!g_edit_cur_line->next && relayout_lines(32766, 2) < 0) return -1;
    TextPos p = g_edit_cur_line->start;
    const LineStart* next = g_edit_cur_line->next;
    const uint16_t flags = cell_flags();
    const int16_t colour = row_colour(), right = g_edit_right;
    int16_t x = g_edit_left;
    while (x <= right) {
        // The characters that end before the last byte of their chunk, up to the
        // next line's start, come straight from its text; the one at a chunk's
        // end takes the steps below.
        const TextChunk* c = p.chunk;
        const int stop = next && next->start.chunk == c ? next->start.index : CHUNK_TEXT_SIZE;
        const int last = c->count - 1;
        int i = p.index;
        while (x <= right && i >= 0 && i < last && i != stop) {
            const uint8_t b = c->text[i];
            if (!is_gb_byte(b)) {
                put_char(uint16_t(x), uint16_t(row), b == LINE_BREAK ? LINE_BREAK_GLYPH : b, flags, colour);
                x += 1;
                i += 1;
                continue;
            }
            if (i + 1 >= last) break;
            if (x < right) {
                put_char(uint16_t(x), uint16_t(row), b, flags, colour);
                put_char(uint16_t(x + 1), uint16_t(row), c->text[i + 1], flags, colour);
                x += 2;
            } else {
                put_char(uint16_t(x), uint16_t(row), ' ', flags, colour);  // no room for both halves
                x += 1;
            }
            i += 2;
        }
        p.index = int16_t(i);
        if (x > right) break;
        if (next ? same_pos(p, next->start) : byte_at(p) < 0) break;
        int16_t b = byte_at(p);
        if (b < 0) break;  // a record that no longer fits the text
        step_byte(&p);
        int16_t trail = is_gb_byte(uint8_t(b)) ? byte_at(p) : -1;
        if (trail >= 0 && x < right) {
            step_byte(&p);
            put_char(uint16_t(x), uint16_t(row), uint8_t(b), flags, colour);
            put_char(uint16_t(x + 1), uint16_t(row), uint8_t(trail), flags, colour);
            x += 2;
            continue;
        }
        if (trail >= 0) {
            step_byte(&p);  // no room for both halves: a blank cell stands for it
            b = ' ';
        } else if (is_gb_byte(uint8_t(b))) {
            b = ' ';  // a lone lead byte at the end of the text
        } else if (b == LINE_BREAK) {
            b = LINE_BREAK_GLYPH;
        }
        put_char(uint16_t(x), uint16_t(row), uint8_t(b), flags, colour);
        x += 1;
    }
    blank_cells(x, row);
    return 1;
}

int16_t draw_rows_from(LineStart* line, int16_t first, int16_t last) {
    // draw_edit_row takes its line from g_edit_cur_line, so the cursor's record is swapped out for
    // the loop and put back on failure too.
    LineStart* keep = g_edit_cur_line;
    if (first < g_edit_top) first = g_edit_top;
    if (last > g_edit_bottom) last = g_edit_bottom;
    int16_t result = 1;
    for (int16_t row = first; row <= last; ++row) {
        g_edit_cur_line = line;
        if (draw_edit_row(row) < 0) {
            result = -1;
            break;
        }
        // Read after the drawing, which may have just added the next record.
        line = line ? line->next : nullptr;
    }
    g_edit_cur_line = keep;
    return result;
}

void echo_byte(uint8_t b) {
    put_char(uint16_t(g_edit_col), uint16_t(g_edit_row), b == LINE_BREAK ? LINE_BREAK_GLYPH : b, cell_flags(),
             echo_colour());
    g_edit_col += 1;
    wrap_cursor();
}

void echo_pair(uint8_t b1, uint8_t b2) {
    if (g_edit_left == g_edit_right) {
        echo_byte(' ');  // a one-column window shows a blank cell for it
        return;
    }
    // The blank fills the last column and wraps the cursor, so the pair starts at the left of the
    // next row, as next_line_start lays it out.
    if (g_edit_col == g_edit_right) echo_byte(' ');
    put_char(uint16_t(g_edit_col), uint16_t(g_edit_row), b1, cell_flags(), echo_colour());
    put_char(uint16_t(g_edit_col + 1), uint16_t(g_edit_row), b2, cell_flags(), echo_colour());
    g_edit_col += 2;
    wrap_cursor();
}

int16_t redisplay_from_top() {
    // One line more than there are rows: rows 3 to 17 are 15, and 17 - 3 + 2 asks for 16, so that
    // the bottom row's end is known.
    if (relayout_lines(0, int16_t(g_edit_bottom - g_edit_top + 2)) < 0) return -1;
    g_edit_pos = {g_edit_chunks, 0};
    g_edit_line_no = 1;
    g_edit_want_col = g_edit_left;
    if (draw_rows_from(g_edit_lines, g_edit_top, g_edit_bottom) < 0) return -1;
    g_edit_cur_line = g_edit_lines;
    g_edit_col = g_edit_left;
    g_edit_row = g_edit_top;
    move_cursor(uint16_t(g_edit_col), uint16_t(g_edit_row));
    update_edit_status();
    return 1;
}

void draw_insert_label() {
    draw_label(51, 0, 55, 0, g_edit_insert ? TEXT_INSERT : TEXT_OVERWRITE, 0, LABEL_RAISED, ALIGN_CENTRE);
}

void set_edit_window(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    g_edit_left = left;
    g_edit_top = top;
    g_edit_right = right;
    g_edit_bottom = bottom;
    // Taken from g_edit_colour at this moment, so the colour must be set before the window.
    g_edit_attr = int16_t(g_edit_colour * 32 + 1);
    g_edit_col = left;
    g_edit_row = top;
    draw_insert_label();
    draw_label(62, 0, 64, 0, TEXT_LINE, 0, LABEL_RAISED, ALIGN_CENTRE);
    draw_label(76, 0, 78, 0, TEXT_COLUMN, 0, LABEL_RAISED, ALIGN_CENTRE);
}

void update_edit_status() {
    // Eight bytes hold the longest 16-bit value, -32768, with its NUL.
    char max_text[8], len_text[8], line_text[8];
    std::snprintf(max_text, sizeof max_text, "%d", g_edit_max_len);
    std::snprintf(len_text, sizeof len_text, "%d", g_edit_len);
    std::snprintf(line_text, sizeof line_text, "%d", g_edit_line_no);
    draw_label(57, 0, 61, 0, line_text, 9, LABEL_SUNKEN, ALIGN_CENTRE);
    // Without memory for the joined text the box keeps what it showed.
    if (char* s = join_strings(len_text, TEXT_OF, max_text, static_cast<const char*>(nullptr))) {
        draw_label(66, 0, 75, 0, s, 9, LABEL_SUNKEN, ALIGN_CENTRE);
        pc::farfree(s);
    }
}
