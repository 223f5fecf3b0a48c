#include "runtime/critical.h"

#include "pc/dos.h"
#include "runtime/message.h"
#include "screen/cells.h"
#include "screen/text.h"

namespace {

const char PROMPT_FAIL_RETRY[] = "F:\xCA\xA7\xB0\xDC   R:\xD4\xD9\xCA\xD4";  // F:失败   R:再试
const char PROMPT_RETRY[] = "R:\xD4\xD9\xCA\xD4";                           // R:再试
constexpr int16_t PROMPT_FAIL_RETRY_X = 112;
constexpr int16_t PROMPT_RETRY_X = 144;

// By the low four bits of the DOS error code.
const int16_t s_messages[16] = {
    ERR_WRITE_PROTECT, ERR_DRIVE, ERR_NOT_READY, ERR_DRIVE,       // 0-3
    ERR_DRIVE,         ERR_DRIVE, ERR_DRIVE,     ERR_BAD_SECTOR,  // 4-7
    ERR_BAD_SECTOR,    ERR_PAPER, ERR_BAD_SECTOR, ERR_BAD_SECTOR, // 8-11
    ERR_DRIVE,         ERR_DRIVE, ERR_DRIVE,     ERR_DRIVE,       // 12-15
};

// Box with the message and the prompt; waits for one of the answer keys and
// gives back the upper-case key.
uint8_t ask(uint16_t error_code, bool may_fail) {
    open_message_area();
    show_message_box(critical_error_message(error_code));
    int16_t x = MSGBOX_LEFT;
    int16_t y = int16_t(g_screen_rows - 7);
    text_to_pixel(x, y);
    if (may_fail)
        draw_text_px(int16_t(x + PROMPT_FAIL_RETRY_X), int16_t(y + MSGBOX_PROMPT_DY), PROMPT_FAIL_RETRY, MSGBOX_TEXT_COLOUR);
    else
        draw_text_px(int16_t(x + PROMPT_RETRY_X), int16_t(y + MSGBOX_PROMPT_DY), PROMPT_RETRY, MSGBOX_TEXT_COLOUR);
    uint8_t key;
    for (;;) {
        key = pc::dos_getch();
        if (key == 'r') key = 'R';
        if (key == 'f') key = 'F';
        if (key == 'R' || (may_fail && key == 'F')) break;
    }
    close_message_area();
    return key;
}

}  // namespace

int16_t critical_error_message(uint16_t error_code) { return s_messages[error_code & 0x0F]; }

void critical_error_handler(uint16_t, uint16_t error_code, pc::FarAddr) {
    // A fault that is still there after R (a read-only or damaged medium) would
    // keep the user in a box offering R alone: from its second box on, F too.
    const bool may_fail = (error_code & 0x02) != 0 || pc::dos_harderr_retries() > 0;
    uint8_t key = ask(error_code, may_fail);
    pc::dos_hardresume(key == 'R' ? CRITICAL_RETRY : CRITICAL_FAIL);
}

void critical_error_handler_retry(uint16_t, uint16_t error_code, pc::FarAddr) {
    ask(error_code, false);
    pc::dos_hardresume(CRITICAL_RETRY);
}

void install_critical_error_handler() { pc::dos_harderr(critical_error_handler); }
void install_retry_only_handler() { pc::dos_harderr(critical_error_handler_retry); }
