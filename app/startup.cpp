// Start-up and shutdown of envset.
#include "app/app.h"
#include "editor/editor.h"
#include "fonts/fonts.h"
#include "pc/pc.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace {

constexpr const char* ENV_TITLE = "\xBB\xB7 \xBE\xB3 \xC9\xE8 \xB6\xA8";  // 环 境 设 定
constexpr const char* ITEM_LABELS[3] = {
    "\xBF\xA8\xC6\xAC\xBF\xE2\xC7\xFD\xB6\xAF\xC6\xF7\xBA\xC5",  // 卡片库驱动器号
    "\xBF\xA8\xC6\xAC\xBF\xE2\xB5\xC4\xC4\xBF\xC2\xBC\xC3\xFB",  // 卡片库的目录名
    "\xB9\xA4\xD7\xF7\xC7\xFD\xB6\xAF\xC6\xF7\xBA\xC5",          // 工作驱动器号
};
// Opening and closing the pop-up must pass the same slot number, so both calls take it from here.
constexpr int16_t ENV_POPUP_SLOT = 8;

}  // namespace

void read_display_codes(char& code1, char& code2) {
    code1 = '0';
    code2 = '0';
    const char* name = pc::dos_searchpath("ZEB.ENV");
    pc::DosFile* f = name ? pc::dos_fopen(name, "r") : nullptr;
    if (!f) return;
    char codes[2] = {char(pc::DOS_EOF), char(pc::DOS_EOF)};
    read_zeb_env(f, codes, 2);
    pc::dos_fclose(f);
    code1 = codes[0];
    code2 = codes[1];
}

void init_display() {
    char code1, code2;
    read_display_codes(code1, code2);
    if (is_system_code(code1)) {
        select_font_source(int16_t(code1));
        if (code1 == '1') cvga_start_call();
    }
    // The row count must be set before clear_cell_attrs and env_popup_top read it. It is the
    // number of the last row, counted from 0, so 17 means 18 text rows.
    set_screen_rows(display_is_ega(code2) ? 17 : 22);
    g_screen_cols = 78;
    g_popup_shift = 0;
    fetch_font_vector();
    clear_cell_attrs(0, 0, 78, g_screen_rows, 1, 1, 1, 1, 1);
}

// Gives back the display code as a number: '3' becomes 3, and 0 comes back when there is no
// ZEB.ENV.
int16_t init_display_with_mode() {
    char code1, code2;
    read_display_codes(code1, code2);
    if (display_is_ega(code2)) {
        // System '9' keeps the video mode it is already in and has its screen cleared below
        // instead. Mode 0x10 is 640x350, 0x12 is 640x480.
        if (code1 != '9') set_video_mode(0x10);
        set_screen_rows(17);
    } else {
        if (code1 != '9') set_video_mode(0x12);
        set_screen_rows(22);
    }
    if (is_system_code(code1)) {
        select_font_source(int16_t(code1));
        if (code1 == '9') cega_clear_screen();
        if (code1 == '1') cvga_start_call();
        if (code1 == '7' || code1 == '8' || code1 == '9') chinese_system_start_calls(int16_t(code1));
    }
    g_popup_shift = 0;
    g_screen_cols = 78;
    fetch_font_vector();
    clear_cell_attrs(0, 0, 78, g_screen_rows, 1, 1, 1, 1, 1);
    return int16_t(code2 - '0');
}

// With 17 rows this is (17 - 8) / 2 = 4, with 22 it is 7. The subtraction is taken as unsigned, so
// a row count below 8 would wrap to a huge value.
int16_t env_popup_top() { return int16_t(uint16_t(g_screen_rows - 8) / 2); }

int16_t envset_main() {
    init_display();
    install_critical_error_handler();
    int16_t a = env_popup_top();
    g_edit_insert = 1;
    draw_status_line(3);
    draw_screen_border();
    open_popup(18, a, 60, int16_t(a + 3), ENV_TITLE, ENV_POPUP_SLOT);
    draw_box_lines(35, int16_t(a + 1), 3, 3, 9, 0);
    // The labels go on rows a + 1 to a + 3, below the title row: 5, 6 and 7 when a is 4.
    for (int16_t i = 0; i < 3; ++i)
        draw_label(18, int16_t(a + 1 + i), 34, int16_t(a + 1 + i), ITEM_LABELS[i], 0, LABEL_RAISED, ALIGN_CENTRE);
    run_env_dialog();
    close_popup(18, a, 60, int16_t(a + 3), ENV_POPUP_SLOT);
    draw_status_line(3);
    return 0;
}
