// The system's globals put back as a program's load leaves them, one function
// for each folder of the system: a power-on of the test machine makes the PC
// fresh, these make the program's data fresh. Each names every global its
// folder's headers declare (tests/house checks that), so a global added later
// does not carry one test's state into the next. A fixture calls the ones of
// the folders it links.
#pragma once
#include <algorithm>
#include <iterator>

#include "editor/editor.h"
#include "editor/store_detail.h"
#include "fonts/fonts.h"
#include "keyboard/keyboard.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace test_support {

inline void reset_screen_globals() {
    g_screen_rows = 22;
    g_screen_cols = 78;
    g_popup_shift = 0;
    g_cell_map = CellMap{};
    g_cursor_col = g_cursor_row = 0;
    g_cursor_shown = 0;
    g_ascii_font = {};
    // The power-on emptied the far heap: no saved screen area survives.
    std::fill(std::begin(g_save_slots), std::end(g_save_slots), nullptr);
    std::fill(std::begin(g_save_right), std::end(g_save_right), uint16_t(0));
    std::fill(std::begin(g_save_bottom), std::end(g_save_bottom), uint16_t(0));
    g_lead_pending = 0;
    g_pending_lead_byte = 0;
}

inline void reset_fonts_globals() {
    reset_font_source();  // g_font_source
}

inline void reset_runtime_globals() {
    g_current_data_file = nullptr;
    std::fill(std::begin(g_small_file_headers), std::end(g_small_file_headers), SmallFileHeader{});
    g_large_file_headers = nullptr;
    g_cached_buffers = nullptr;
    g_saved_shift = 0;
    set_release_handler(nullptr);
}

inline void reset_editor_globals() {
    g_edit_max_len = 0;
    g_edit_colour = 15;
    g_edit_setup_left = g_edit_setup_top = g_edit_setup_right = g_edit_setup_bottom = 0;
    g_edit_enter_mode = 0;
    std::fill(std::begin(g_edit_hooks), std::end(g_edit_hooks), KeyHook{});
    g_edit_left = g_edit_top = g_edit_right = g_edit_bottom = 0;
    g_edit_attr = 15 * 32 + 1;
    g_edit_col = g_edit_row = 0;
    g_edit_want_col = 0;
    g_edit_line_no = 1;
    g_edit_insert = 0;
    g_edit_pos = {nullptr, 0};
    g_edit_chunks = g_edit_saved = g_edit_alloc_barrier = nullptr;
    g_edit_lines = g_edit_cur_line = nullptr;
    g_edit_modified = 0;
    g_edit_len = g_edit_src_len = 0;
    g_edit_src = g_edit_clip = nullptr;
    // A generation moves on, never back: the store's lookup hint of the last
    // test must not match a text of this one.
    ++g_edit_store_gen;
}

inline void reset_settings_globals() {
    g_env_record = EnvRecord{};
    g_env_handle = -1;
    g_env_table = nullptr;
    g_master_header = MasterHeader{};
    g_master_entries = nullptr;
}

inline void reset_keyboard_globals() {
    g_key_guard_lock = 0;
    g_saved_int09 = {};
    g_saved_int23 = {};
}

// Every folder's, for a fixture that links them all.
inline void reset_program_globals() {
    reset_screen_globals();
    reset_fonts_globals();
    reset_runtime_globals();
    reset_editor_globals();
    reset_settings_globals();
    reset_keyboard_globals();
}

}  // namespace test_support
