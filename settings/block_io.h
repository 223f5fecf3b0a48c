// Whole blocks through the checked file operations, in pieces the 16-bit calls
// can report (a count above 32767 would read as a failure).
#pragma once
#include <cstdint>

// Reads up to size bytes; what the file does not hold is left as it was.
// Returns false when a read failed (already reported).
bool read_block(int16_t handle, uint8_t* buf, uint32_t size);
// Writes all of it; a disk that fills on the way is reported as full (a short
// write shows no message of its own). Returns false on any failure.
bool write_block(int16_t handle, const uint8_t* buf, uint32_t size);
// A zero-filled far-heap block of size bytes, loaded from offset (what the file
// does not hold stays zero); null, after the memory message, when the heap
// cannot give it, and null when the seek or a read failed (already reported):
// a part that could not be read must not be stored back as zeros.
uint8_t* load_block(int16_t handle, int32_t offset, uint32_t size);
// Frees a block of load_block, if any, and forgets it.
void free_block(uint8_t*& block);
// Sets the file length, reporting a failure as a write would.
bool set_length(int16_t handle, int32_t size);
