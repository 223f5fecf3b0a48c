// What the window's tests look at inside it; the rest of the host starts and closes
// the window through session.h.
#pragma once

namespace host::window_probe {

// Emulated frames rendered and uploaded to the window since it opened.
int frames_uploaded();

}  // namespace host::window_probe
