/*
 * Runs the editor from key to key. Printable keys are gathered into a batch and inserted as text;
 * the command key that ends a batch goes to handle_key, whose editing handlers change the chunk
 * list and then bring the cursor, status area and g_edit_modified up to date. A handler returns
 * GO_ON, -1 on failure, or the number that ends the run. Esc and Shift+Esc pass the text between
 * g_edit_chunks and g_edit_saved, so the last reverted text can be brought back.
 */
#include "editor/loop.h"

#include <cstring>

#include "editor/layout.h"
#include "editor/motion.h"
#include "editor/store.h"
#include "keyboard/keys.h"
#include "pc/farheap.h"
#include "screen/cursor.h"
#include "screen/scroll.h"

namespace {

// Lies outside -1 and the end results 0 to 24, so one return value carries all three.
constexpr int16_t GO_ON = 1000;  // a handler that does not end the loop
constexpr uint8_t LINE_BREAK = 10;

struct LoopState {
    // Counted after a key is handled: the first two presses of a run are both handled at 0, the
    // fourth at 2 and the seventh at 5.
    int16_t repeat;
    int16_t colour;
};

// Keys typed ahead are dropped once a key repeats often enough; below that,
// some keys wait a little.
void pause_for(const LoopState& s, int16_t threshold, bool delay) {
    if (s.repeat >= threshold)
        flush_keyboard();
    else if (delay)
        short_delay();
}

// Needs g_edit_cur_line to be the line shown on g_edit_row, or the rows would be drawn shifted.
int16_t redraw_below_cursor() { return draw_rows_from(g_edit_cur_line, g_edit_row, g_edit_bottom); }

void place_cursor() {
    g_edit_want_col = g_edit_col;
    move_cursor(uint16_t(g_edit_col), uint16_t(g_edit_row));
}

// The deletion left no text: no line records, the cursor home, the window blank.
int16_t empty_text_reset() {
    relayout_lines(0, 0);
    g_edit_lines = nullptr;
    g_edit_cur_line = nullptr;
    g_edit_line_no = 1;
    g_edit_row = g_edit_top;
    g_edit_col = g_edit_left;
    return draw_rows_from(nullptr, g_edit_top, g_edit_bottom);
}

int16_t after_erase() {
    if (!g_edit_chunks && empty_text_reset() < 0) return -1;
    return 1;
}

// From..to covers the character under the cursor; false at the end of the text.
bool char_under_cursor(TextPos* from, TextPos* to) {
    *from = *to = g_edit_pos;
    // A copy is stepped, so the cursor stays put. Ranges include their last byte: for a one-byte
    // character from and to are equal, for a pair to is one byte further.
    TextPos p = g_edit_pos;
    int16_t w = step_char(&p);
    if (w == 0) return false;
    if (w == 2) step_byte(to);
    return true;
}

int16_t key_enter(const LoopState& s) {
    // Mode 0, which editor_setup sets, ends the run on Enter; mode 1 does so unless Shift is held;
    // other modes insert a line break.
    if (g_edit_enter_mode == 0) return EDIT_END_ENTER;
    if (g_edit_enter_mode == 1 && !shift_key_held()) return EDIT_END_ENTER;
    pause_for(s, 3, true);
    // Typed like any text, so that a line break that fits the free last column
    // of the row above is shown there, as the layout puts it.
    const char brk[] = {char(LINE_BREAK), 0};
    int16_t r = type_text(brk, 1);
    if (r < 0) return -1;
    if (r == 0) return GO_ON;
    update_edit_status();
    g_edit_modified = 1;
    return GO_ON;
}

int16_t key_backspace(const LoopState& s) {
    if (!g_edit_chunks) return GO_ON;
    pause_for(s, 2, true);
    int16_t line_before = g_edit_line_no;
    // From the seventh press in a row on, each one deletes up to three characters.
    int16_t n = s.repeat >= 5 ? 3 : 1;
    for (int16_t k = 0; k < n; ++k) {
        int16_t w = cursor_back();
        if (w < 0) return -1;
        if (w == 0) break;
        TextPos from, to;
        if (!char_under_cursor(&from, &to)) break;
        if (erase_range(from, to) < 0) return -1;
        if (after_erase() < 0) return -1;
        // On the line it started from, the redraw can wait for the next idle moment; once the
        // cursor has changed lines it is done at once, except on the top row.
        if (g_edit_line_no != line_before && g_edit_row != g_edit_top && redraw_below_cursor() < 0) return -1;
        place_cursor();
    }
    update_edit_status();
    g_edit_modified = 1;
    return GO_ON;
}

int16_t key_delete(const LoopState& s) {
    if (!g_edit_chunks) return GO_ON;
    pause_for(s, 2, true);
    int16_t n = s.repeat >= 5 ? 3 : 1;
    for (int16_t k = 0; k < n; ++k) {
        TextPos from, to;
        if (!char_under_cursor(&from, &to)) break;
        if (erase_range(from, to) < 0) return -1;
        if (after_erase() < 0) return -1;
        place_cursor();
    }
    g_edit_modified = 1;
    update_edit_status();
    return GO_ON;
}

// Deletes from the cursor to last (included) and redraws below the cursor.
int16_t erase_to(const TextPos& last) {
    if (erase_range(g_edit_pos, last) < 0) return -1;
    if (after_erase() < 0) return -1;
    if (redraw_below_cursor() < 0) return -1;
    g_edit_modified = 1;
    place_cursor();
    update_edit_status();
    return GO_ON;
}

int16_t key_home(const LoopState& s) {
    if (!g_edit_chunks) return GO_ON;
    pause_for(s, 4, false);
    if (byte_at(g_edit_pos) < 0) return GO_ON;
    TextPos p = g_edit_pos, last = g_edit_pos;
    // Walks to the line break or the end of the text, across wrapped rows. From the b of "abc" and
    // a break, last ends on the break and three bytes are deleted.
    for (;;) {
        TextPos q = p;
        int16_t w = step_char(&p);
        if (w == 0) break;
        last = q;
        if (w == 2) step_byte(&last);
        if (byte_at(q) == LINE_BREAK) break;
    }
    return erase_to(last);
}

int16_t key_shift_home() {
    if (!g_edit_chunks || byte_at(g_edit_pos) < 0) return GO_ON;
    TextChunk* c = g_edit_pos.chunk;
    while (c->next) c = c->next;
    TextPos last = {c, int16_t(c->count - 1)};
    if (same_pos(last, g_edit_pos)) return GO_ON;
    return erase_to(last);
}

int16_t key_hook(int16_t slot) {
    KeyHook hook = g_edit_hooks[slot];
    if (!hook) return slot;
    char* text = nullptr;
    int16_t len = 0;
    // The hook's return value is not read; what counts is the text it supplies. That text must
    // come from the far heap, as it is freed here on either path.
    hook(&text, &len);
    show_cursor();
    move_cursor(uint16_t(g_edit_col), uint16_t(g_edit_row));
    if (len != 0 && text) {
        if (type_text(text, len) < 0) {
            pc::farfree(text);
            return -1;
        }
        update_edit_status();
        g_edit_modified = 1;
    }
    if (text) pc::farfree(text);
    return GO_ON;
}

int16_t key_sideways(int16_t slot, int16_t (*move)()) {
    // Without a hook in the slot, Shift with the arrow ends the run; with one, the arrow moves the
    // cursor as usual.
    if (!g_edit_hooks[slot] && shift_key_held()) return slot;
    if (move() < 0) return -1;
    place_cursor();
    update_edit_status();
    return GO_ON;
}

int16_t key_copy_line(const LoopState& s) {
    pause_for(s, 3, false);
    int16_t count = 0;
    TextPos p = g_edit_pos;
    for (;;) {
        int16_t b = byte_at(p);
        if (b < 0) break;
        // The break is counted in and ends the count: two letters, a double-byte character and a
        // break make 2 + 2 + 1 = 5 bytes.
        if (b == LINE_BREAK) {
            count += 1;
            break;
        }
        count += step_char(&p);
    }
    return copy_out_text(g_edit_pos, count, &g_edit_clip) < 0 ? -1 : GO_ON;
}

int16_t key_paste(const LoopState& s) {
    pause_for(s, 2, false);
    if (!g_edit_clip) return GO_ON;
    if (type_text(g_edit_clip, int16_t(std::strlen(g_edit_clip))) < 0) return -1;
    update_edit_status();
    g_edit_modified = 1;
    return GO_ON;
}

int16_t handle_key(KeyCode key, LoopState& s) {
    const uint16_t k = uint16_t(key);
    if (k >= uint16_t(KEY_F1) && k <= uint16_t(KEY_F9)) return key_hook(int16_t(k - uint16_t(KEY_F1)));
    if (k >= uint16_t(KEY_SHIFT_F1) && k <= uint16_t(KEY_SHIFT_F9))
        return key_hook(int16_t(k - uint16_t(KEY_SHIFT_F1) + 9));
    switch (key) {
    case KEY_ENTER:
        return key_enter(s);
    case KEY_TAB:
        return EDIT_END_TAB;
    case KEY_ESC: {
        int16_t r;
        // The first Esc on a changed text reverts it and clears g_edit_modified, so a second one
        // ends the run. Shift+Esc brings the changed text back.
        if (shift_key_held())
            r = restore_edited_text();
        else if (!g_edit_modified)
            return EDIT_END_ESC;
        else
            r = revert_text();
        if (r < 0) return -1;
        update_edit_status();
        return GO_ON;
    }
    case KEY_BS:
        return key_backspace(s);
    case KEY_DEL:
        return key_delete(s);
    case KEY_INS:
        g_edit_insert = g_edit_insert ? 0 : 1;
        draw_insert_label();
        return GO_ON;
    case KEY_LEFT:
    case KEY_SHIFT_LEFT:
        return key_sideways(HOOK_SHIFT_LEFT, cursor_left);
    case KEY_RIGHT:
    case KEY_SHIFT_RIGHT:
        return key_sideways(HOOK_SHIFT_RIGHT, cursor_right);
    case KEY_UP:
        return !g_edit_hooks[HOOK_SHIFT_UP] && shift_key_held() ? HOOK_SHIFT_UP : GO_ON;
    case KEY_DOWN:
        return !g_edit_hooks[HOOK_SHIFT_DOWN] && shift_key_held() ? HOOK_SHIFT_DOWN : GO_ON;
    case KEY_HOME:
        return key_home(s);
    case KEY_SHIFT_HOME:
        return key_shift_home();
    default:
        break;
    }
    // The control codes count only with Ctrl held: the same codes entered with Alt
    // and the keypad do nothing.
    if (!ctrl_key_held()) return GO_ON;
    switch (key) {
    case KEY_CTRL_A:
        if (!g_edit_chunks || !g_edit_cur_line) return GO_ON;
        g_edit_pos = g_edit_cur_line->start;
        g_edit_col = g_edit_left;
        place_cursor();
        update_edit_status();
        return GO_ON;
    case KEY_CTRL_F:
        if (!g_edit_chunks) return GO_ON;
        // The right edge is just the column asked for; place_cursor then makes the column reached
        // the wanted one.
        g_edit_want_col = g_edit_right;
        if (seek_want_column() < 0) return -1;
        place_cursor();
        update_edit_status();
        return GO_ON;
    case KEY_CTRL_J:
        return key_paste(s);
    case KEY_CTRL_L:
        return g_edit_chunks ? key_copy_line(s) : GO_ON;
    case KEY_CTRL_O:
        // Steps from 15 down to 0, then to 15 again. The shown cells are recoloured in place, and
        // g_edit_attr follows so that rows drawn later match: colour 14 gives 14 * 32 + 1 = 449.
        s.colour = s.colour == 0 ? int16_t(15) : int16_t(s.colour - 1);
        set_text_colour(uint16_t(g_edit_left), uint16_t(g_edit_top), uint16_t(g_edit_right),
                        uint16_t(g_edit_bottom), s.colour);
        g_edit_attr = int16_t(s.colour * 32 + 1);
        return GO_ON;
    default:
        return GO_ON;
    }
}

}  // namespace

// Bits 0 and 1 of the BIOS state are the two Shift keys, bit 2 is Ctrl; the results are zero or
// nonzero, not 0 or 1.
int16_t shift_key_held() { return int16_t(bios_shift_state() & 3); }
int16_t ctrl_key_held() { return int16_t(bios_shift_state() & 4); }

namespace {

// With `wait`, the first key is waited for instead of polled: the same as polling
// on through idle passes that have nothing left to do, but the machine gets the
// chance to deliver keys meanwhile.
int16_t read_batch(char* buf, KeyCode* key, bool wait) {
    // Returns 1 with *key set for a command key, 0 when there is none. Text typed before the
    // command key stays in buf either way, so the caller must insert it before handling the key.
    buf[0] = 0;
    bool ready = wait;
    for (int k = 0; k < 64 && !ready; ++k) ready = bios_key_ready() != 0;
    if (!ready) return 0;
    int16_t count = 0;
    int16_t len = 0;
    for (;;) {
        const uint16_t k = uint16_t(read_key());
        if (k == 0xFF00) return 0;
        if (k < 0x20 || k > 0xFF00) {
            *key = KeyCode(k);
            return 1;
        }
        count += 1;
        const uint8_t lo = uint8_t(k & 0xFF), hi = uint8_t(k >> 8);
        if (is_gb_byte(lo)) {
            // A double-byte character needs two columns.
            if (g_edit_left < g_edit_right && is_gb_byte(hi)) {
                if (k == 0xA1A1) {  // the fullwidth space
                    buf[len++] = ' ';
                    buf[len++] = ' ';
                } else {
                    buf[len++] = char(hi);
                    buf[len++] = char(lo);
                }
                count += 1;
            }
        } else {
            buf[len++] = char(lo);
        }
        buf[len] = 0;
        // At a count of 253 one more key can still add two bytes, giving 255 and a NUL, which just
        // fits edit_loop's 256-byte buffer.
        if (count >= 254 || !bios_key_ready()) return 0;
    }
}

}  // namespace

int16_t read_typed_text(char* buf, KeyCode* key) { return read_batch(buf, key, false); }

int16_t revert_text() {
    hide_cursor();
    g_edit_modified = 0;
    release_chunks(&g_edit_saved);
    // Moved, not copied: the edited text stays available to restore_edited_text, and a text saved
    // earlier is gone.
    g_edit_saved = g_edit_chunks;
    g_edit_chunks = nullptr;
    if (insert_chunks(g_edit_src, g_edit_src_len, nullptr, &g_edit_pos) < 0) {
        g_edit_pos = {nullptr, 0};
        g_edit_len = 0;
        return -1;
    }
    g_edit_len = g_edit_src_len;
    int16_t r = redisplay_from_top();
    show_cursor();
    return r;
}

int16_t restore_edited_text() {
    if (!g_edit_saved) return 0;
    g_edit_modified = 1;
    release_chunks(&g_edit_chunks);
    g_edit_chunks = g_edit_saved;
    // The chunks now belong to one list; leaving both pointers set would release them twice.
    g_edit_saved = nullptr;
    g_edit_pos = {g_edit_chunks, 0};
    g_edit_len = chunk_list_length(g_edit_chunks);
    return redisplay_from_top();
}

int16_t edit_loop() {
    char typed[256];
    KeyCode key = 0;
    KeyCode last_key = 0;
    LoopState s = {0, g_edit_colour};
    bool idle = false;
    // Del and Backspace leave the rows below the cursor to the next idle moment;
    // a key that follows before it must not make that redraw forgotten.
    bool rows_below_stale = false;
    for (;;) {
        int16_t r = read_batch(typed, &key, idle);
        // When no key came at all, the next read waits. A pending redraw is done further down in
        // this same pass, so it never has to wait for that key.
        idle = r == 0 && !typed[0];
        if (r == 0) {
            if (rows_below_stale && redraw_below_cursor() < 0) return -1;
            rows_below_stale = false;
            last_key = 0;
            s.repeat = 0;
        }
        if (typed[0]) {
            if (type_text(typed, int16_t(std::strlen(typed))) < 0) return -1;
            update_edit_status();
            g_edit_modified = 1;
        }
        if (r == 0) continue;
        int16_t result = handle_key(key, s);
        if (result != GO_ON) return result;
        if (key == KEY_DEL || key == KEY_BS) rows_below_stale = true;
        if (key == last_key) {
            // The highest count a handler looks for is 5, so stopping at 10 loses nothing.
            if (s.repeat < 10) s.repeat += 1;
        } else {
            last_key = key;
            s.repeat = 0;
        }
    }
}
