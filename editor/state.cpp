#include "editor/state.h"

int16_t g_edit_max_len = 0;
int16_t g_edit_colour = 15;
int16_t g_edit_setup_left = 0, g_edit_setup_top = 0, g_edit_setup_right = 0, g_edit_setup_bottom = 0;
uint8_t g_edit_enter_mode = 0;
KeyHook g_edit_hooks[EDIT_HOOK_SLOTS] = {};

int16_t g_edit_left = 0, g_edit_top = 0, g_edit_right = 0, g_edit_bottom = 0;
// Starts at 481, matching the starting g_edit_colour of 15.
int16_t g_edit_attr = 15 * 32 + 1;
int16_t g_edit_col = 0, g_edit_row = 0;
int16_t g_edit_want_col = 0;
int16_t g_edit_line_no = 1;
uint8_t g_edit_insert = 0;

TextPos g_edit_pos = {nullptr, 0};
TextChunk* g_edit_chunks = nullptr;
LineStart* g_edit_lines = nullptr;
LineStart* g_edit_cur_line = nullptr;
TextChunk* g_edit_saved = nullptr;
uint8_t g_edit_modified = 0;
int16_t g_edit_len = 0;
char* g_edit_src = nullptr;
int16_t g_edit_src_len = 0;
char* g_edit_clip = nullptr;
