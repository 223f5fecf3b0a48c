// What a screen reader is told of envset's screen, read from the text the
// screen shows (the text shadow): the line in focus, which is the line of the
// text cursor while one is shown (the editor's), else the highlighted line (the
// dialog's current item), said whenever it moves or its text changes; and every
// other line whose text changed, by the part that changed (a message box's rows,
// the row of key help), in reading order. Blanks run together as one.
#pragma once
#include <string>
#include <vector>

namespace host::web {

// The lines to say now, since the last call: none when nothing a user hears changed.
std::vector<std::string> live_lines();
// A new screen: the next call says everything on it.
void reset_live_lines();

}  // namespace host::web
