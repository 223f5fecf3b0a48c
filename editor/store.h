// The text store: the text of an editing run as a doubly linked list of small
// chunks, so that an edit at the cursor moves at most one chunk's bytes.
#pragma once
#include <cstdint>

#include "editor/state.h"
#include "screen/cells.h"  // is_gb_byte: a byte that begins a double-byte character

// Inline, the three that walk the text forward: laying out and drawing a
// window of text takes them for every byte.

// The byte at pos, or -1 at the end of the text (or for the empty text).
inline int16_t byte_at(const TextPos& pos) {
    if (!pos.chunk || pos.index < 0 || pos.index >= pos.chunk->count) return -1;
    return pos.chunk->text[pos.index];
}

// 1 moved one byte on; 0 at the end or in the empty text.
inline int16_t step_byte(TextPos* pos) {
    TextChunk* c = pos->chunk;
    if (!c || pos->index >= c->count) return 0;
    if (pos->index == c->count - 1 && c->next)
        *pos = {c->next, 0};
    else
        ++pos->index;
    return 1;
}
// 1 moved one byte back; 0 at the start or in the empty text.
int16_t back_byte(TextPos* pos);
// Width (1 or 2) of the character passed over; 0 at the end. A lead byte that is
// the text's last byte is stepped over as a character of its own (width 1).
inline int16_t step_char(TextPos* pos) {
    int16_t b = byte_at(*pos);
    if (b < 0) return 0;
    step_byte(pos);
    if (!is_gb_byte(uint8_t(b))) return 1;
    return step_byte(pos) ? 2 : 1;
}
// Width of the character moved back over; 0 at the start. Only for positions on
// the cursor's display line (or at the cursor): an ambiguous byte pair is settled
// by scanning forward from a known line start.
int16_t back_char(TextPos* pos);

// New chunks after `after` (at the head of g_edit_chunks when null) holding len
// bytes of src; *out = (first new chunk, 0). 1; 0 when len is 0; -1 when memory
// runs out, and then nothing has been linked in.
int16_t insert_chunks(const char* src, int16_t len, TextChunk* after, TextPos* out);
// Inserts or overwrites at g_edit_pos in the mode of g_edit_insert, within
// g_edit_max_len, cutting at a character boundary; *out = where the bytes begin.
// 1 inserted (maybe fewer bytes); 0 no room; -1 memory.
int16_t insert_bytes(const char* src, int16_t n, TextPos* out);
// Deletes from..to (to included); g_edit_pos becomes the first byte after them.
void delete_bytes(TextPos from, TextPos to);
// A new far-heap string of count bytes from pos (fewer at the end of the text) and
// a NUL, stored through *dst; the old *dst is freed first unless it is g_edit_src.
// 1, or -1 when memory runs out.
int16_t copy_out_text(TextPos pos, int16_t count, char** dst);
// Takes the chunk out of its list, frees it, and moves *chunk to its successor.
void unlink_chunk(TextChunk** chunk);
// Releases a whole list; *head becomes null.
void release_chunks(TextChunk** head);
// Overlapping moves are safe; count is at most one chunk's text.
void copy_bytes(const void* src, void* dst, int16_t count);

// Bytes of the text before pos.
int16_t bytes_before(const TextPos& pos);

// Far allocation that compacts g_edit_chunks and then g_edit_saved when the heap
// is exhausted. Compaction keeps g_edit_pos, every line start and every held
// position designating the same byte; it never releases line records.
void* editor_alloc(uint16_t size);
// A position an operation keeps across editor_alloc; held and dropped in stack order.
void hold_position(TextPos* pos);
void drop_position(TextPos* pos);
// Sum of the counts of a list.
int16_t chunk_list_length(const TextChunk* head);
