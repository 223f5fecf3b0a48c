// The window's side of the screen's text selection (host/text_selection.h): its
// mouse events, and Ctrl+C, which no program of the system uses, copying the
// selection as UTF-8 to the host's clipboard, or the whole screen when nothing
// is selected.
#pragma once
#include <SDL.h>

#include "host/text_selection.h"

namespace host {

// A mouse event in the window showing a screen of screen_height rows; true when
// the selection changed, so that the picture is to be shown again.
bool selection_mouse(const SDL_Event& ev, SDL_Window* window, int screen_height);
// Ctrl+C: copies, and the key is the window's (true); any other key: false.
bool selection_copy_key(const SDL_Keysym& ks);

}  // namespace host
