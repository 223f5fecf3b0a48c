// Text of the screen selected with the mouse in the window and copied to the
// host's clipboard: the cells dragged over, from the one pressed on to the one
// let go on, in reading order, shown inverted on the window's picture only (the
// emulated screen keeps every dot). Ctrl+C, which no program of the system uses,
// copies the selection as UTF-8, or the whole screen when nothing is selected.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A mouse event in the window showing a screen of screen_height rows; true when
// the selection changed, so that the picture is to be shown again.
bool selection_mouse(const SDL_Event& ev, SDL_Window* window, int screen_height);
// Ctrl+C: copies, and the key is the window's (true); any other key: false.
bool selection_copy_key(const SDL_Keysym& ks);
// The screen's picture (RGB, 640 wide) with the selected cells inverted.
std::vector<uint8_t> with_selection(const std::vector<uint8_t>& rgb, int screen_height);
// What Ctrl+C copies: the selected text, rows joined by line breaks, each cut
// of its trailing blanks; the whole screen when nothing is selected.
std::string selection_text();
void clear_selection();

}  // namespace host
