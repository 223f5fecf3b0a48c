// Pop-up windows: the map cells under a window are kept in a numbered save slot
// while it is open and put back, and repainted, when it closes.
#pragma once
#include <cstdint>

#include "screen/cells.h"

// A save buffer is one ScreenCell per saved cell, row by row from the top left.
using SaveBuffer = ScreenCell;

// Slots 1..SAVE_SLOTS; slot n is entry n - 1, null while free.
constexpr int16_t SAVE_SLOTS = 51;
// save_area_upper / restore_area_upper slot n is slot n + UPPER_SLOT_BASE.
constexpr int16_t UPPER_SLOT_BASE = 20;
extern SaveBuffer* g_save_slots[SAVE_SLOTS];
// Right column and bottom row of each slot's saved rectangle.
extern uint16_t g_save_right[SAVE_SLOTS];
extern uint16_t g_save_bottom[SAVE_SLOTS];

constexpr int16_t SLOT_BUSY = -5;
constexpr int16_t SLOT_NO_MEMORY = -2;
constexpr int16_t SLOT_INVALID = -100;  // a slot number outside 1..SAVE_SLOTS
// Body rows move this many pixels right and down while a pop-up is open.
constexpr int16_t POPUP_SHIFT = 3;

// Which parts pack_cells / unpack_cells copy.
constexpr int16_t CELLS_CHARACTER = 1;  // character byte, attribute nibble, character colour
constexpr int16_t CELLS_REST = 2;       // every other field
constexpr int16_t CELLS_ALL = CELLS_CHARACTER | CELLS_REST;

// Saves the window with its shadow (two columns right, one row down), then
// frames and clears it, with the title centred in a raised bar, and sets the shift.
void open_popup(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, const char* title, int16_t slot);
// Clears the shift and restores the window saved in slot (c1 and r1 are not used).
void close_popup(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t slot);

// Where save_area takes its buffers: null only once the user has been told that
// memory ran out. runtime/ installs its purging allocator with the message box
// before main; until then a plain far-heap block, and nobody is told.
using SaveBufferAlloc = void* (*)(uint16_t bytes);
void set_save_buffer_alloc(SaveBufferAlloc alloc);

// 0, SLOT_BUSY (nothing changed), SLOT_NO_MEMORY (the allocator told the user) or
// SLOT_INVALID.
int16_t save_area(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t slot);
// Puts the block saved in slot back at (c0, r0), frees the slot and repaints the
// block. Returns 1, or 0 when the slot was empty or invalid (nothing touched).
int16_t restore_area(uint16_t c0, uint16_t r0, int16_t slot);
int16_t save_area_upper(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t slot);
int16_t restore_area_upper(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, int16_t slot);

// Map cells of the rectangle to consecutive buffer entries and back; no clamping.
void pack_cells(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, ScreenCell* buffer, int16_t which);
void unpack_cells(uint16_t c0, uint16_t r0, uint16_t c1, uint16_t r1, const ScreenCell* buffer, int16_t which);
