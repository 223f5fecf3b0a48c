// The editor's state: one editor, one editing run at a time, all in far globals.
#pragma once
#include <cstdint>

constexpr int16_t CHUNK_TEXT_SIZE = 80;

// One piece of the edited text; the chunks of a list, in order, hold the text.
struct TextChunk {
    TextChunk* prev;  // null for the first
    TextChunk* next;  // null for the last
    int16_t count;    // bytes in use, 1..80 between operations
    uint8_t text[CHUNK_TEXT_SIZE];
};

// Byte `index` of `chunk`; the end of the text is (last chunk, its count);
// the empty text has only (null, 0).
struct TextPos {
    TextChunk* chunk;
    int16_t index;
};

inline bool same_pos(const TextPos& a, const TextPos& b) { return a.chunk == b.chunk && a.index == b.index; }

// Where one display line of the wrapped text begins.
struct LineStart {
    LineStart* prev;  // null for line 1
    LineStart* next;  // null for the last one built
    TextPos start;
    int16_t line_no;  // from 1
};

// Links `node` in as the last of a list that ends at `last` (null: the list is
// empty and `first` becomes `node`).
template <class Node>
void append_node(Node* node, Node* last, Node*& first) {
    node->prev = last;
    node->next = nullptr;
    if (last)
        last->next = node;
    else
        first = node;
}

// Supplies text for a function key: sets *len (0 = nothing) and *text (null, or a
// far-heap string the editor inserts and then frees). The result is ignored.
using KeyHook = int16_t (*)(char** text, int16_t* len);

constexpr int16_t EDIT_HOOK_SLOTS = 22;

// Set by editor_setup.
extern int16_t g_edit_max_len;
extern int16_t g_edit_colour;
extern int16_t g_edit_setup_left, g_edit_setup_top, g_edit_setup_right, g_edit_setup_bottom;
extern uint8_t g_edit_enter_mode;
extern KeyHook g_edit_hooks[EDIT_HOOK_SLOTS];

// The window and cursor of the editing run.
extern int16_t g_edit_left, g_edit_top, g_edit_right, g_edit_bottom;
extern int16_t g_edit_attr;  // colour * 32 + 1
extern int16_t g_edit_col, g_edit_row;
extern int16_t g_edit_want_col;
extern int16_t g_edit_line_no;  // the cursor's display line, from 1
extern uint8_t g_edit_insert;   // 1 insert, 0 overwrite; kept between runs

// The text and its layout.
extern TextPos g_edit_pos;
extern TextChunk* g_edit_chunks;
extern LineStart* g_edit_lines;
extern LineStart* g_edit_cur_line;
extern TextChunk* g_edit_saved;  // the edited text set aside by Esc
extern uint8_t g_edit_modified;
extern int16_t g_edit_len;
extern char* g_edit_src;  // the caller's string, later the copied-out result
extern int16_t g_edit_src_len;
extern char* g_edit_clip;  // kept between runs, never released by the editor
