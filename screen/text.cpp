// Text, buttons and labels drawn straight onto the screen.
#include "screen/text.h"

#include <climits>
#include <cstring>

#include "screen/cells.h"
#include "screen/glyphs.h"
#include "screen/planes.h"

int16_t g_lead_pending = 0;
uint8_t g_pending_lead_byte = 0;

namespace {

constexpr int VIDEO_ROWS = 819;  // whole pixel rows in a 64 KiB plane

// Glyphs are not clipped by the glyph routines; one that would leave video memory
// (a centred text wider than the screen, a character left of column 0) is skipped.
bool glyph_fits(int x, int y, int width) {
    return x >= 0 && x + width <= 640 && y >= 0 && y + 16 <= VIDEO_ROWS;
}

void ascii_at(int x, int y, uint8_t b, int16_t colour) {
    if (glyph_fits(x, y, 8)) draw_ascii_glyph(int16_t(x), int16_t(y), b, colour);
}

void hanzi_at(int x, int y, uint8_t lead, uint8_t trail, int16_t colour) {
    if (glyph_fits(x, y, 16)) draw_hanzi_glyph(int16_t(x), int16_t(y), uint16_t(lead << 8 | trail), colour);
}

// Draws bytes of text from pixel x until the zero or until the byte index reaches
// limit. A lead byte takes the byte after it as its trail whatever that byte is, and
// the font source answers for the code the two make. A double-byte character whose
// trail index is at the limit is left out but its width is passed. A lead byte
// right before the zero has no trail and takes one empty cell. Returns the bytes
// consumed.
int16_t draw_run(int x, int y, const char* text, int16_t colour, int limit) {
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    int i = 0;
    while (i < limit && t[i] != 0) {
        const uint8_t b = t[i];
        if (is_gb_byte(b) && t[i + 1] != 0) {  // t[i] != 0, so t[i + 1] exists
            if (i + 1 < limit) hanzi_at(x, y, b, t[i + 1], colour);
            x += 16;
            i += 2;
        } else {
            if (!is_gb_byte(b)) ascii_at(x, y, b, colour);
            x += 8;
            i += 1;
        }
    }
    return int16_t(i);
}

int16_t text_length(const char* text) { return int16_t(std::strlen(text)); }

int16_t draw_button(uint16_t col, uint16_t row, const char* text, bool raised) {
    const PixelPos p = cell_pixel(col, row);
    const int16_t n = text_length(text);
    const int16_t left = int16_t(p.x - 8), right = int16_t(p.x + 8 * n + 7), bottom = int16_t(p.y + 17);
    const int16_t light = raised ? 15 : 0, dark = int16_t(15 - light);
    fill_rect(left, p.y, right, bottom, 1, raised ? 7 : 8);
    hline(left, right, p.y, 4, light);
    hline(left, right, bottom, 4, dark);
    vline(left, p.y, bottom, 4, light);
    vline(right, p.y, bottom, 4, dark);
    if (raised) return draw_embossed_text(col, row, text);
    return draw_text_px(p.x, int16_t(p.y + 1), text, 0);
}

}  // namespace

int16_t draw_text_px(int16_t x, int16_t y, const char* text, int16_t colour) {
    return draw_run(x, y, text, colour, INT_MAX);
}

int16_t draw_text_at(uint16_t col, uint16_t row, const char* text, int16_t colour) {
    const PixelPos p = cell_pixel(col, row);
    return draw_text_px(p.x, int16_t(p.y + 1), text, colour);
}

void draw_char_px(uint16_t col, uint16_t row, uint8_t byte, int16_t colour) {
    const PixelPos p = cell_pixel(col, row);
    if (g_lead_pending) {
        hanzi_at(p.x - 8, p.y + 1, g_pending_lead_byte, byte, colour);
        g_pending_lead_byte = 0;
        g_lead_pending = 0;
        return;
    }
    g_lead_pending = is_gb_byte(byte) ? 1 : 0;
    if (g_lead_pending)
        g_pending_lead_byte = byte;
    else
        ascii_at(p.x, p.y + 1, byte, colour);
}

int16_t draw_embossed_text(uint16_t col, uint16_t row, const char* text) {
    const PixelPos p = cell_pixel(col, row);
    const int16_t n = draw_text_px(p.x, int16_t(p.y + 1), text, 15);
    draw_text_px(int16_t(p.x + 1), int16_t(p.y + 2), text, 0);
    return n;
}

int16_t draw_raised_button(uint16_t col, uint16_t row, const char* text) { return draw_button(col, row, text, true); }
int16_t draw_sunken_button(uint16_t col, uint16_t row, const char* text) { return draw_button(col, row, text, false); }

void draw_label(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, const char* text, int16_t text_colour,
                int16_t style, int16_t align) {
    const bool raised = style == LABEL_RAISED;
    const int16_t face = raised ? 7 : 8, light = raised ? 15 : 0, dark = int16_t(15 - light);
    const int w = int16_t(c1 - c0 + 1);
    const int n = text_length(text);
    int offset = 8, limit = w - 1;
    if (align == ALIGN_CENTRE) {
        offset = (w - n) * 8 / 2;
        limit = w;
    } else if (align == ALIGN_RIGHT) {
        offset = (w - n) * 8 - 8;
    }
    const PixelPos p0 = cell_pixel(c0, r0), p1 = cell_pixel(c1, r1);
    const int16_t right = int16_t(p1.x + 7), bottom = int16_t(p1.y + 17);
    fill_rect(p0.x, p0.y, right, bottom, 1, face);
    hline(p0.x, right, p0.y, 4, light);
    vline(p0.x, p0.y, bottom, 4, light);
    hline(p0.x, right, bottom, 4, dark);
    vline(right, p0.y, bottom, 4, dark);
    draw_run(p0.x + offset, p0.y + 1, text, text_colour, limit);
}

void highlight_bar(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1) {
    const PixelPos p0 = cell_pixel(c0, r0), p1 = cell_pixel(c1, r1);
    xor_rect(p0.x, p0.y, int16_t(p1.x + 7), int16_t(p1.y + 17));
}
