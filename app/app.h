// envset: start-up, the environment dialog and shutdown.
#pragma once
#include <cstdint>

// The program's main; the process exit code.
int16_t envset_main();

// The Chinese-system and display codes of ZEB.ENV, found in the current directory
// or along PATH: "0" and "0" when there is none; a character the file lacks reads
// as end of file, which matches no code.
void read_display_codes(char& code1, char& code2);

// Display set-up from ZEB.ENV; the second variant also sets the video mode and
// makes the extra start-up calls of some Chinese systems.
void init_display();
int16_t init_display_with_mode();

// Top row of the environment pop-up, centred on the screen's rows; its three
// items take the rows below.
int16_t env_popup_top();

// The environment dialog inside the pop-up main has opened.
int16_t run_env_dialog();
int16_t edit_drive_item(uint8_t* letter, int16_t* selected);
int16_t dialog_common_key(int16_t key, int16_t* selected);
void edit_directory_name();
void show_drive_item_keys();
void make_fullwidth_letter(uint8_t letter, uint8_t* out);
