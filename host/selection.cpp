/*
 * Passes the window's left-button and motion events to the text selection and copies its text on
 * Ctrl+C. selection_mouse picks the drag step from the event type, and drag first turns the point
 * from window units into renderer output pixels.
 */
#include "host/selection.h"

#include "host/frame.h"

namespace host {

namespace {

// A window point in the renderer's output pixels, where frame_rect places the screen.
bool drag(Drag what, SDL_Window* window, int screen_height, int wx, int wy) {
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    if (!renderer) return false;
    int ow, oh, ww, wh;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    SDL_GetWindowSize(window, &ww, &wh);
    // A window without area would make the scaling below divide by zero.
    if (ww <= 0 || wh <= 0) return false;
    // Output pixels can be denser than window units: with 800 units over 1600 pixels, x = 100
    // becomes 200. Multiplying before dividing keeps the precision.
    return selection_drag(what, frame_rect(ow, oh), long(wx) * ow / ww, long(wy) * oh / wh, screen_height);
}

}  // namespace

bool selection_mouse(const SDL_Event& ev, SDL_Window* window, int screen_height) {
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button != SDL_BUTTON_LEFT) return false;
            return drag(Drag::PRESS, window, screen_height, ev.button.x, ev.button.y);
        case SDL_MOUSEMOTION: return drag(Drag::MOVE, window, screen_height, ev.motion.x, ev.motion.y);
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button != SDL_BUTTON_LEFT) return false;
            return drag(Drag::RELEASE, window, screen_height, ev.button.x, ev.button.y);
        default: return false;
    }
}

bool selection_copy_key(const SDL_Keysym& ks) {
    if (ks.sym != SDLK_c || !(ks.mod & KMOD_CTRL) || (ks.mod & KMOD_ALT)) return false;
    SDL_SetClipboardText(selection_text().c_str());
    return true;
}

}  // namespace host
