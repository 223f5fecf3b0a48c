/*
 * Takes a caller's string through one editing run: it is loaded into the chunk list and drawn, the
 * key loop runs, and either the given string or a new one is handed back. The steps pass their
 * state on in the shared g_edit_ variables, not in arguments. editor_setup must come first,
 * because loading reads the window, colour and maximum length it leaves there.
 */
#include "editor/entry.h"

#include "editor/layout.h"
#include "editor/loop.h"
#include "editor/store.h"
#include "keyboard/keys.h"
#include "screen/cursor.h"
#include "screen/scroll.h"

namespace {

// After a failed run nothing of it is kept.
void release_run() {
    relayout_lines(0, 0);
    g_edit_cur_line = nullptr;
    release_chunks(&g_edit_chunks);
    release_chunks(&g_edit_saved);
    g_edit_pos = {nullptr, 0};
}

}  // namespace

void editor_setup(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t max_len, int16_t) {
    g_edit_setup_left = left;
    g_edit_setup_top = top;
    g_edit_setup_right = right;
    g_edit_setup_bottom = bottom;
    g_edit_max_len = max_len;
    g_edit_colour = 15;
    g_edit_enter_mode = 0;
    // Overwrites every slot, so a caller's own hooks go in after this call.
    for (int16_t k = 0; k < EDIT_HOOK_SLOTS; ++k) g_edit_hooks[k] = k < 18 ? default_key_hook : nullptr;
}

int16_t default_key_hook(char** text, int16_t* len) {
    *len = 0;
    *text = nullptr;
    return 0;
}

int16_t editor_load(char* text, int16_t length) {
    show_cursor();
    g_edit_src = text;
    g_edit_src_len = length;
    // The old pointers are overwritten, not released: both lists must already have been freed, as
    // the end of a run does.
    g_edit_saved = nullptr;
    g_edit_chunks = nullptr;
    g_edit_lines = nullptr;
    g_edit_cur_line = nullptr;
    g_edit_modified = 0;
    g_edit_pos = {nullptr, 0};
    int16_t stored = insert_chunks(text, length, nullptr, &g_edit_pos);
    set_edit_window(g_edit_setup_left, g_edit_setup_top, g_edit_setup_right, g_edit_setup_bottom);
    // In effect this asks for the whole text: the layout stops by itself where the text ends.
    int16_t laid = stored >= 0 ? relayout_lines(0, 32766) : int16_t(1);
    g_edit_len = stored >= 0 ? length : int16_t(0);
    int16_t drawn = draw_rows_from(g_edit_lines, g_edit_top, g_edit_bottom);
    g_edit_pos = {g_edit_chunks, 0};
    g_edit_line_no = 1;
    g_edit_cur_line = g_edit_lines;
    update_edit_status();
    flush_keyboard();
    move_cursor(uint16_t(g_edit_col), uint16_t(g_edit_row));
    g_edit_want_col = g_edit_col;
    return stored < 0 || laid < 0 || drawn < 0 ? int16_t(-1) : int16_t(1);
}

int16_t editor_finish() {
    relayout_lines(0, 0);
    g_edit_cur_line = nullptr;
    int16_t result = 1;
    // An unchanged text leaves g_edit_src pointing at the caller's own string, so nothing is
    // copied. The chunks must live until the copy is made.
    if (g_edit_modified && copy_out_text(TextPos{g_edit_chunks, 0}, g_edit_len, &g_edit_src) < 0) result = -1;
    release_chunks(&g_edit_chunks);
    release_chunks(&g_edit_saved);
    g_edit_pos = {nullptr, 0};
    clear_text_rect(STATUS_FIRST_COL, 0, STATUS_LAST_COL, 0);
    hide_cursor();
    return result;
}

int16_t editor_run(char** text, int16_t* length, uint8_t* changed, int16_t* result) {
    char* given = *text;
    int16_t given_len = *length;
    // With a maximum of 300, a 500-byte text is edited as its first 300 bytes.
    int16_t len = given_len > g_edit_max_len ? g_edit_max_len : given_len;
    if (len < 0) len = 0;
    bool failed = editor_load(given, len) < 0;
    int16_t r = -1;
    if (!failed) {
        r = edit_loop();
        // A loop that fails skips editor_finish; release_run below then does the freeing.
        failed = r < 0 || editor_finish() < 0;
    }
    *result = r;
    if (failed) {
        release_run();
        *changed = 0;
        *length = given_len;
        *text = given;
    } else {
        *changed = g_edit_modified;
        *length = g_edit_len;
        *text = g_edit_src;
    }
    short_delay();
    short_delay();
    flush_keyboard();
    return failed ? -1 : 1;
}
