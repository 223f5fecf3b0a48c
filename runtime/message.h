// The message box and the system's message table.
#pragma once
#include <cstdint>

// Index into the message table, 0 .. MESSAGE_COUNT - 1.
using ErrorCode = int16_t;

constexpr int16_t MESSAGE_COUNT = 83;

// Frequently raised codes.
constexpr ErrorCode ERR_SYSTEM = 1;
constexpr ErrorCode ERR_DISK_FULL = 5;
constexpr ErrorCode ERR_BAD_SECTOR = 6;
constexpr ErrorCode ERR_NOT_FOUND = 7;
constexpr ErrorCode ERR_NO_MEMORY = 9;
constexpr ErrorCode ERR_BAD_DATA_FILE = 13;
constexpr ErrorCode ERR_DRIVE = 14;
constexpr ErrorCode ERR_WRITE_PROTECT = 15;
constexpr ErrorCode ERR_NOT_READY = 18;
constexpr ErrorCode ERR_PAPER = 19;
constexpr ErrorCode ERR_BAD_DIRECTORY = 25;
constexpr ErrorCode ERR_TOO_MANY = 74;
constexpr ErrorCode ERR_PRINTER = 82;

// NUL-terminated GB2312 texts, at most 44 bytes each; unused entries are "".
extern const char* const g_message_table[MESSAGE_COUNT];

// Codes shown under the title "警告" instead of "错误".
constexpr int16_t WARNING_CODE_COUNT = 17;
extern const int16_t g_warning_codes[WARNING_CODE_COUNT];

// GB2312 texts of the box.
extern const char TEXT_TITLE_ERROR[];    // 错误
extern const char TEXT_TITLE_WARNING[];  // 警告
extern const char TEXT_PROMPT_ESC[];     // ESC:返回
extern const char TEXT_PROMPT_CR[];      // CR:继续

// Box geometry (text columns, rows relative to g_screen_rows, pixels).
constexpr int16_t MSGBOX_LEFT = 17;
constexpr int16_t MSGBOX_RIGHT = 60;
constexpr int16_t MSGBOX_TOP_FROM_BOTTOM = 8;     // title row is R - 8
constexpr int16_t MSGBOX_BOTTOM_FROM_BOTTOM = 5;  // last row is R - 5
constexpr int16_t MSGBOX_WIDTH_BYTES = 44;
constexpr int16_t MSGBOX_SAVE_WIDTH = 368;
constexpr int16_t MSGBOX_SAVE_HEIGHT = 90;
constexpr int16_t MSGBOX_TEXT_DY = 5;      // message below the top of row R - 7
constexpr int16_t MSGBOX_PROMPT_DY = 35;   // prompt below the top of row R - 7
constexpr int16_t MSGBOX_TEXT_COLOUR = 4;
// Prompt x offsets from the left of row R - 7.
constexpr int16_t PROMPT_ESC_X = 144;
constexpr int16_t PROMPT_BOTH_ESC_X = 104;
constexpr int16_t PROMPT_BOTH_CR_X = 184;

// What the box shows for a code. A code outside the table shows an empty message.
const char* message_text(int16_t code);
bool is_warning_code(int16_t code);
// Columns the message is moved right so that it is centred in the box.
int16_t message_offset(int16_t code);
// 0: no prompt (critical-error codes), 1: "ESC:返回", 2: both prompts.
int16_t message_prompt_kind(int16_t code);

// g_popup_shift while the box is open was this before it opened.
extern int16_t g_saved_shift;

// Shows the message, waits for Esc or Enter, restores the screen; returns the key.
int16_t report_error(int16_t code);
// Title, message and prompt into an opened area; returns 0.
int16_t show_message_box(int16_t code);
// Saves the pixels under the box and draws the empty box; returns 1.
int16_t open_message_area();
// Puts the saved pixels back; returns 1.
int16_t close_message_area();
