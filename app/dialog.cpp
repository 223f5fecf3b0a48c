// The environment dialog: library drive, library directory, work drive.
#include <cstring>

#include "app/app.h"
#include "editor/editor.h"
#include "keyboard/keyboard.h"
#include "pc/pc.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace {

constexpr int16_t VALUE_COL = 36;
// These two columns must match the 18 and 34 that envset_main gives draw_label, so that the
// highlight bar covers exactly the label drawn there.
constexpr int16_t LABEL_LEFT = 18;
constexpr int16_t LABEL_RIGHT = 34;
constexpr int16_t VALUE_COLOUR = 15;
constexpr int16_t KEY_TEXT_COLOUR = 9;
constexpr int16_t DIRECTORY_MAX = 24;

constexpr const char* TEXT_BS = " BS ";
constexpr const char* TEXT_SPC = "SPC";
constexpr const char* TEXT_ENTER = "Enter";
constexpr const char* TEXT_PREVIOUS = "\xC7\xB0\xD2\xBB\xB8\xF6";  // 前一个
constexpr const char* TEXT_NEXT = "\xBA\xF3\xD2\xBB\xB8\xF6";      // 后一个
constexpr const char* TEXT_CHANGE = "\xD0\xDE\xB8\xC4";            // 修改
constexpr const char* TEXT_DIRECTORY = "\xC4\xBF\xC2\xBC";         // 目录
constexpr const char* TEXT_NAME = "\xC3\xFB";                      // 名

// Items 0 to 2 sit directly under the pop-up's top row: with g_screen_rows at 17 the top is 4 and
// the items are on rows 5, 6 and 7.
int16_t item_row(int16_t item) { return int16_t(env_popup_top() + 1 + item); }

// The letter is drawn as one double-byte character, so it fills VALUE_COL and the column after it.
void draw_drive_letter(int16_t row, uint8_t letter) {
    uint8_t text[3];
    make_fullwidth_letter(letter, text);
    draw_text_at(VALUE_COL, row, reinterpret_cast<const char*>(text), VALUE_COLOUR);
}

// A Chinese character takes two columns, so the texts at 7, 11 and 15 join without gaps into one
// phrase after the Enter key.
void show_directory_item_keys() {
    int16_t row = g_screen_rows;
    draw_label(1, row, 6, row, TEXT_ENTER, 0, LABEL_RAISED, ALIGN_CENTRE);
    draw_text_at(7, row, TEXT_CHANGE, KEY_TEXT_COLOUR);
    draw_text_at(11, row, TEXT_DIRECTORY, KEY_TEXT_COLOUR);
    draw_text_at(15, row, TEXT_NAME, KEY_TEXT_COLOUR);
}

// Empty names and names with "*", ":" or "?" are refused.
bool directory_name_valid(const char* text) {
    if (!text || !*text) return false;
    // Testing byte by byte cannot hit half a Chinese character, because both bytes of a GB2312
    // character are above 0x7F.
    for (const char* p = text; *p; ++p)
        if (*p == '*' || *p == ':' || *p == '?') return false;
    return true;
}

}  // namespace

// Builds the GB2312 full-width form: lead byte 0xA3, then the ASCII code plus 0x80. 'c' becomes
// 'C' (0x43) and gives A3 C3. The case changes in the output alone, and out must have room for
// three bytes.
void make_fullwidth_letter(uint8_t letter, uint8_t* out) {
    out[0] = 0xA3;
    uint8_t b = (letter >= 'a' && letter <= 'z') ? uint8_t(letter - 'a' + 'A') : letter;
    out[1] = uint8_t(b + 0x80);
    out[2] = 0;
}

void show_drive_item_keys() {
    draw_status_line(3);
    int16_t row = g_screen_rows;
    draw_label(1, row, 5, row, TEXT_BS, 0, LABEL_RAISED, ALIGN_CENTRE);
    draw_text_at(6, row, TEXT_PREVIOUS, KEY_TEXT_COLOUR);
    draw_label(13, row, 17, row, TEXT_SPC, 0, LABEL_RAISED, ALIGN_CENTRE);
    draw_text_at(18, row, TEXT_NEXT, KEY_TEXT_COLOUR);
}

// Returns 0 to end the dialog, 1 after a move, 2 for a key it does not handle and 3 to edit the
// directory. run_env_dialog keeps looping on any value but 0.
int16_t dialog_common_key(int16_t key, int16_t* selected) {
    switch (key) {
        case KEY_ESC:
            // run_env_dialog writes the record on leaving, after Esc too, so this read has to come
            // before the 0 is returned.
            env_file_io('r');  // read the record again: the changes are discarded
            return 0;
        case KEY_TAB: return 0;
        case KEY_ENTER: return *selected == 1 ? 3 : 0;
        // Adding 2 modulo 3 is one step up without going negative: item 0 wraps to 2, where (0 -
        // 1) % 3 would give -1.
        case KEY_UP:
        case KEY_SHIFT_UP: *selected = int16_t((*selected + 2) % 3); return 1;
        case KEY_DOWN:
        case KEY_SHIFT_DOWN: *selected = int16_t((*selected + 1) % 3); return 1;
        default: return 2;
    }
}

// Handles one key per call, and the loop in run_env_dialog calls it again. letter must point into
// g_env_record, since its address decides which row is redrawn.
int16_t edit_drive_item(uint8_t* letter, int16_t* selected) {
    show_drive_item_keys();
    int16_t result = 1;
    int16_t key = read_key();
    // The letters form a ring from 'a' to 'x' in lower case: one step on from 'x' is 'a', and one
    // step back from 'a' is 'x'.
    if (key == KEY_SPACE || key == KEY_LEFT) {
        *letter = *letter == 'x' ? uint8_t('a') : uint8_t(*letter + 1);
    } else if (key == KEY_BS || key == KEY_RIGHT) {
        *letter = *letter == 'a' ? uint8_t('x') : uint8_t(*letter - 1);
    } else {
        result = dialog_common_key(key, selected);
    }
    // The row comes from letter and not from *selected, which a move key may just have changed.
    // After Esc this redraw shows the letter read back from the file.
    int16_t row = letter == &g_env_record.library_drive ? item_row(0) : item_row(2);
    clear_text_rect(VALUE_COL, row, VALUE_COL + 1, row);
    draw_drive_letter(row, *letter);
    return result;
}

// Repeats until a valid name is entered or memory runs out. Every round starts again from the
// stored name, which stays untouched until the new one has passed the check.
void edit_directory_name() {
    int16_t row = item_row(1);
    editor_setup(VALUE_COL, row, 60, row, DIRECTORY_MAX, 15);
    for (;;) {
        char* directory = reinterpret_cast<char*>(g_env_record.directory);
        // The length is bounded because a name that fills the field may have no terminating zero.
        size_t length = strnlen(directory, sizeof g_env_record.directory);
        char* copy = static_cast<char*>(pc::farmalloc(uint32_t(length + 1)));
        // editor_run gets the address of text and may put another buffer there, so copy keeps the
        // first one. Once a replaced copy is freed, text is the one block left to free.
        char* text = copy;
        if (copy) {
            std::memcpy(copy, directory, length);
            copy[length] = 0;
            int16_t text_length = int16_t(length);
            uint8_t changed = 0;
            int16_t result = 0;
            editor_run(&text, &text_length, &changed, &result);
            if (text != copy) pc::farfree(copy);
        } else {
            report_error(ERR_NO_MEMORY);
        }
        if (text && directory_name_valid(text)) {
            // Cuts the name to leave room for the zero, and the copy is made before text is freed.
            size_t n = strnlen(text, sizeof g_env_record.directory - 1);
            std::memcpy(directory, text, n);
            directory[n] = 0;
            pc::farfree(text);
            break;
        }
        if (!copy) break;  // nothing to edit with: keep the stored name
        report_error(ERR_BAD_DIRECTORY);
        pc::farfree(text);
    }
    set_cell_colours(50, 0, 79, 0, 1, 7);
}

int16_t run_env_dialog() {
    int16_t selected = 0;
    // Starts different from selected so that the first pass draws the bar.
    int16_t shown = 1;
    int16_t going = 1;
    env_file_io('r');
    draw_drive_letter(item_row(0), g_env_record.library_drive);
    draw_text_at(VALUE_COL, item_row(1), reinterpret_cast<const char*>(g_env_record.directory), VALUE_COLOUR);
    draw_drive_letter(item_row(2), g_env_record.work_drive);
    while (going) {
        if (selected != shown) {
            highlight_bar(LABEL_LEFT, item_row(selected), LABEL_RIGHT, item_row(selected));
            shown = selected;
        }
        if (selected == 0) {
            going = edit_drive_item(&g_env_record.library_drive, &selected);
        } else if (selected == 2) {
            going = edit_drive_item(&g_env_record.work_drive, &selected);
        } else {
            draw_status_line(3);
            show_directory_item_keys();
            going = dialog_common_key(read_key(), &selected);
            if (going == 3) {
                int16_t row = item_row(1);
                draw_status_line(3);
                // The same call takes the bar off and puts it back, so the two calls around the
                // editor must stay paired.
                highlight_bar(LABEL_LEFT, row, LABEL_RIGHT, row);
                edit_directory_name();
                highlight_bar(LABEL_LEFT, row, LABEL_RIGHT, row);
            }
            hide_cursor();
            show_directory_item_keys();
        }
        // Takes the bar off the old item after a move; the top of the loop then puts it on the new
        // one.
        if (selected != shown) highlight_bar(LABEL_LEFT, item_row(shown), LABEL_RIGHT, item_row(shown));
    }
    return env_file_io('w');
}
