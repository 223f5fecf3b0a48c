/*
 * Keeps a copy of the map cells a window covers and writes them back when the window goes.
 * save_area copies a rectangle into a heap buffer and records its corners under a slot number;
 * restore_area unpacks that buffer, frees it and repaints. A slot is taken while its g_save_slots
 * entry is non-null, so a successful save must be followed by a restore before the slot can be
 * used again. open_popup and close_popup wrap this pair with the frame, title and pixel shift.
 */
#include "screen/popup.h"

#include "pc/farheap.h"
#include "screen/cells.h"
#include "screen/frames.h"
#include "screen/text.h"

SaveBuffer* g_save_slots[SAVE_SLOTS] = {};
uint16_t g_save_right[SAVE_SLOTS] = {};
uint16_t g_save_bottom[SAVE_SLOTS] = {};

namespace {
// Cells each slot's buffer holds, so that a restore never reads past it.
uint16_t s_save_cells[SAVE_SLOTS] = {};
uint16_t s_save_left[SAVE_SLOTS] = {};
uint16_t s_save_top[SAVE_SLOTS] = {};

// CELLS_REST copies the whole struct and then puts back the three character fields dst had, so a
// field added to ScreenCell counts as rest. With both bits set, the second step overwrites those
// three again, giving a full copy.
void copy_cell(ScreenCell& dst, const ScreenCell& src, int16_t which) {
    if (which & CELLS_REST) {
        ScreenCell kept = dst;
        dst = src;
        dst.ch = kept.ch;
        dst.attr = kept.attr;
        dst.char_colour = kept.char_colour;
    }
    if (which & CELLS_CHARACTER) {
        dst.ch = src.ch;
        dst.attr = src.attr;
        dst.char_colour = src.char_colour;
    }
}

void* plain_save_buffer(uint16_t bytes) { return pc::farmalloc(bytes); }
SaveBufferAlloc s_save_alloc = plain_save_buffer;

bool valid_slot(int16_t slot) { return slot >= 1 && slot <= SAVE_SLOTS; }

uint16_t clamp_col(uint16_t c) { return c > g_screen_cols ? g_screen_cols : c; }
uint16_t clamp_row(uint16_t r) { return r > g_screen_rows ? g_screen_rows : r; }
}  // namespace

// restore_area releases buffers with pc::farfree, so alloc must return blocks from that heap.
void set_save_buffer_alloc(SaveBufferAlloc alloc) { s_save_alloc = alloc; }

void pack_cells(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, ScreenCell* buffer, int16_t which) {
    for (uint16_t r = r0; r <= r1; ++r)
        for (uint16_t c = c0; c <= c1; ++c) copy_cell(*buffer++, map_cell(c, r), which);
}

void unpack_cells(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, const ScreenCell* buffer, int16_t which) {
    for (uint16_t r = r0; r <= r1; ++r)
        for (uint16_t c = c0; c <= c1; ++c) copy_cell(map_cell(c, r), *buffer++, which);
}

int16_t save_area(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t slot) {
    if (!valid_slot(slot)) return SLOT_INVALID;
    normalize_rect(c0, r0, c1, r1);
    int16_t i = int16_t(slot - 1);
    if (g_save_slots[i]) return SLOT_BUSY;
    uint16_t cells = uint16_t((r1 - r0 + 1) * (c1 - c0 + 1));
    auto* buffer = static_cast<SaveBuffer*>(s_save_alloc(uint16_t(cells * sizeof(ScreenCell))));
    if (!buffer) return SLOT_NO_MEMORY;
    // Recorded only once the allocation has succeeded, so a failed save leaves the slot free.
    g_save_slots[i] = buffer;
    g_save_right[i] = c1;
    g_save_bottom[i] = r1;
    s_save_cells[i] = cells;
    s_save_left[i] = c0;
    s_save_top[i] = r0;
    pack_cells(c0, r0, c1, r1, buffer, CELLS_ALL);
    return 0;
}

int16_t restore_area(uint16_t c0, uint16_t r0, int16_t slot) {
    if (!valid_slot(slot)) return 0;
    c0 = clamp_col(c0);
    r0 = clamp_row(r0);
    int16_t i = int16_t(slot - 1);
    uint16_t c1 = 0, r1 = 0;
    SaveBuffer* buffer = g_save_slots[i];
    if (buffer) {
        c1 = g_save_right[i];
        r1 = g_save_bottom[i];
        // A corner left of or above the saved one would take more cells than the
        // buffer holds: such a block goes back where it came from.
        if (c0 <= c1 && r0 <= r1 && uint32_t(c1 - c0 + 1) * (r1 - r0 + 1) > s_save_cells[i]) {
            // A block saved from (10, 5) to (20, 8) holds 11 x 4 = 44 cells; restoring at (8, 5)
            // would need 13 x 4 = 52, so it returns to (10, 5).
            c0 = s_save_left[i];
            r0 = s_save_top[i];
        }
        unpack_cells(c0, r0, c1, r1, buffer, CELLS_ALL);
        pc::farfree(buffer);
        g_save_slots[i] = nullptr;
    }
    if (c0 <= c1 && r0 <= r1) redraw_rect(c0, r0, c1, r1);
    return buffer ? 1 : 0;
}

// Upper slots share the one table: upper slot 1 is slot 21, and upper slot 31 is the last that
// passes valid_slot.
int16_t save_area_upper(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t slot) {
    return save_area(c0, r0, c1, r1, int16_t(slot + UPPER_SLOT_BASE));
}

int16_t restore_area_upper(uint16_t c0, uint16_t r0, uint16_t, uint16_t, int16_t slot) {
    return restore_area(c0, r0, int16_t(slot + UPPER_SLOT_BASE));
}

void open_popup(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, const char* title, int16_t slot) {
    // Drawn even when the save failed; the user has been told.
    save_area(c0, r0, uint16_t(c1 + 2), uint16_t(r1 + 1), slot);
    clear_cell_attrs(c0, r0, c1, r1, 1, 1, 1, 1, 1);
    draw_popup_frame(c0, r0, c1, r1, 0);
    set_popup_shift(POPUP_SHIFT);
    g_lead_pending = 0;
    draw_label(c0, r0, c1, r0, title, 9, LABEL_RAISED, ALIGN_CENTRE);
    set_cell_colours(c0, uint16_t(r0 + 1), c1, r1, 1, 0);
}

void close_popup(uint16_t c0, uint16_t r0, uint16_t, uint16_t, int16_t slot) {
    // The shift goes first because restore_area repaints, and the cells must land at their
    // unshifted positions.
    clear_popup_shift();
    restore_area(c0, r0, slot);
}
