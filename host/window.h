// What the window's tests look at inside it; the rest of the host starts and closes
// the window through session.h.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace host::window_probe {

// Beeps the window gave (for refused characters) so far in this process.
int beeps();

SDL_Window* window();
// What the window shows now, RGB, row by row over its whole drawable size.
std::vector<uint8_t> read_window(int& width, int& height);
// The rectangle last given to SDL for the input method's candidate box, in window
// coordinates; all zero before any.
SDL_Rect text_input_rect();

// Emulated frames rendered and uploaded to the window so far in this process.
int frames_uploaded();

}  // namespace host::window_probe
