// Text of the screen selected with the mouse, for both hosts (the window and the
// page): the cells dragged over, from the one pressed on to the one let go on, in
// reading order and whole double-byte characters, shown inverted on the host's
// picture only (the emulated screen keeps every dot). Each host turns its mouse
// events into points of the picture it shows (frame_rect's rectangle).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/frame.h"

namespace host {

// The left button went down at (x, y), up there, or the pointer moved there while
// it is held; the point is in the same pixels as `frame`, where the screen (640
// by screen_height) is shown. True when the selection changed, so that the
// picture is to be shown again.
enum class Drag { PRESS, MOVE, RELEASE };
bool selection_drag(Drag what, const FrameRect& frame, long x, long y, int screen_height);
// The screen's picture (RGB, 640 wide) with the selected cells inverted: `rgb`
// itself when nothing is selected, else a copy kept until the next call.
const std::vector<uint8_t>& with_selection(const std::vector<uint8_t>& rgb, int screen_height);
// What the copy key copies: the selected text, rows joined by line breaks, each
// cut of its trailing blanks; the whole screen when nothing is selected.
std::string selection_text();
void clear_selection();

}  // namespace host
