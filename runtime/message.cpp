#include "runtime/message.h"

#include <cstring>

#include "keyboard/keyboard.h"
#include "runtime/memory.h"
#include "screen/cells.h"
#include "screen/frames.h"
#include "screen/planes.h"
#include "screen/popup.h"
#include "screen/text.h"

int16_t g_saved_shift = 0;

namespace {
// Pixel position of the box's top-left cell, always taken without the pop-up shift.
void box_origin(int16_t& x, int16_t& y) {
    int16_t col = MSGBOX_LEFT;
    int16_t row = int16_t(g_screen_rows - MSGBOX_TOP_FROM_BOTTOM);
    text_to_pixel(col, row);
    x = col;
    y = row;
}

// The save buffers of the pop-ups: the purging allocator, which tells the user
// when it fails, and then the box once more for the window that stays unsaved.
void* popup_save_buffer(uint16_t bytes) {
    void* p = alloc_or_purge(bytes);
    if (!p) report_error(ERR_NO_MEMORY);
    return p;
}
// Installed before main: screen/ reaches runtime only through this hook.
[[maybe_unused]] const bool s_popup_hook = (set_save_buffer_alloc(popup_save_buffer), true);
}  // namespace

// An unknown code shows an empty message rather than reading past the table.
const char* message_text(int16_t code) {
    return code >= 0 && code < MESSAGE_COUNT ? g_message_table[code] : "";
}

bool is_warning_code(int16_t code) {
    for (int16_t c : g_warning_codes)
        if (c == code) return true;
    return false;
}

int16_t message_offset(int16_t code) {
    int16_t len = int16_t(std::strlen(message_text(code)));
    return int16_t((MSGBOX_WIDTH_BYTES - len) / 2);
}

int16_t message_prompt_kind(int16_t code) {
    switch (code) {
    case 6: case 14: case 15: case 18: case 19: return 0;  // critical-error boxes draw their own
    case ERR_PRINTER: return 2;
    default: return 1;
    }
}

int16_t open_message_area() {
    g_saved_shift = g_popup_shift;
    g_popup_shift = 0;
    int16_t x, y;
    box_origin(x, y);
    copy_rect(x, y, x, SAVE_AREA_ROW, MSGBOX_SAVE_WIDTH, MSGBOX_SAVE_HEIGHT, ROP_REPLACE);
    draw_popup_frame(MSGBOX_LEFT, int16_t(g_screen_rows - MSGBOX_TOP_FROM_BOTTOM), MSGBOX_RIGHT,
                     int16_t(g_screen_rows - MSGBOX_BOTTOM_FROM_BOTTOM), 0);
    set_popup_shift(POPUP_SHIFT);
    return 1;
}

int16_t close_message_area() {
    g_popup_shift = 0;
    int16_t x, y;
    box_origin(x, y);
    copy_rect(x, SAVE_AREA_ROW, x, y, MSGBOX_SAVE_WIDTH, MSGBOX_SAVE_HEIGHT, ROP_REPLACE);
    g_popup_shift = g_saved_shift;
    return 1;
}

int16_t show_message_box(int16_t code) {
    int16_t top = int16_t(g_screen_rows - MSGBOX_TOP_FROM_BOTTOM);
    draw_label(MSGBOX_LEFT, top, MSGBOX_RIGHT, top, is_warning_code(code) ? TEXT_TITLE_WARNING : TEXT_TITLE_ERROR,
               0, LABEL_RAISED, ALIGN_CENTRE);
    int16_t x = MSGBOX_LEFT;
    int16_t y = int16_t(top + 1);
    text_to_pixel(x, y);
    draw_text_px(int16_t(x + 8 * message_offset(code)), int16_t(y + MSGBOX_TEXT_DY), message_text(code),
                 MSGBOX_TEXT_COLOUR);
    int16_t py = int16_t(y + MSGBOX_PROMPT_DY);
    switch (message_prompt_kind(code)) {
    case 1:
        draw_text_px(int16_t(x + PROMPT_ESC_X), py, TEXT_PROMPT_ESC, MSGBOX_TEXT_COLOUR);
        break;
    case 2:
        draw_text_px(int16_t(x + PROMPT_BOTH_ESC_X), py, TEXT_PROMPT_ESC, MSGBOX_TEXT_COLOUR);
        draw_text_px(int16_t(x + PROMPT_BOTH_CR_X), py, TEXT_PROMPT_CR, MSGBOX_TEXT_COLOUR);
        break;
    default:
        break;
    }
    return 0;
}

int16_t report_error(int16_t code) {
    open_message_area();
    show_message_box(code);
    int16_t key;
    do {
        key = int16_t(read_key());
    } while (key != KEY_ESC && key != KEY_ENTER);
    close_message_area();
    return key;
}
