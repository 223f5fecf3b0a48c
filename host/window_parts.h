// The window module's parts, for one another: its keyboard (window_keys.cpp) and its
// speaker (window_beep.cpp) beside the window itself (window.cpp).
#pragma once
#include <SDL.h>

#include <optional>
#include <string>

#include "pc/keyboard.h"

namespace host {

// A PC speaker's beep: the sound device is opened for it and closed once it played.
void beep();
// True while a beep still plays; the device is closed once it has.
bool beep_playing();
void close_beep();
int beeps_given();

// The PC's key for a host key; nothing for keys the PC has none of.
std::optional<pc::Key> key_of(SDL_Scancode sc);
// A host key's press (with the text SDL made of it, or none) and release; true when
// something reached the keyboard.
bool key_down(const SDL_Keysym& ks, const char* text);
bool key_up(const SDL_Keysym& ks);
// The X server's modifier state as SDL_Keymod bits.
Uint16 mods_of_x_state(unsigned state);
// Modifiers the PC holds that the host no longer does go up in the PC.
void let_go_of_modifiers(Uint16 held);
void forget_keys_down();

}  // namespace host
