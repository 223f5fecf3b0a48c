// Helpers for tests of the text store: building chunk layouts by hand, reading the
// text back, and checking the store's invariants.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/store.h"
#include "pc/farheap.h"
#include "pc/machine.h"
#include "tests/support/globals.h"

namespace edtest {

// The editor's globals as at load, but for what these tests take as given: a
// text of up to 32,767 bytes, typed in insert mode.
inline void reset_editor_state() {
    test_support::reset_editor_globals();
    g_edit_max_len = 32767;
    g_edit_insert = 1;
}

inline void power_on(uint32_t heap = 256 * 1024) {
    pc::reset_machine(pc::MachineConfig{heap});
    reset_editor_state();
}

// One chunk per piece, in order; the cursor at the text start.
inline void build(const std::vector<std::string>& pieces) {
    TextChunk* last = nullptr;
    for (const std::string& p : pieces) {
        TextPos at;
        ASSERT_EQ(insert_chunks(p.data(), int16_t(p.size()), last, &at), 1);
        last = at.chunk;
        g_edit_len += int16_t(p.size());
    }
    g_edit_pos = {g_edit_chunks, 0};
}

// Into s, whose room is kept: the checks at every idle moment read the text often.
inline void list_text(const TextChunk* c, std::string& s) {
    s.clear();
    for (; c; c = c->next) s.append(reinterpret_cast<const char*>(c->text), size_t(c->count));
}
inline std::string list_text(const TextChunk* c) {
    std::string s;
    list_text(c, s);
    return s;
}
inline std::string text() { return list_text(g_edit_chunks); }

inline std::vector<int> counts() {
    std::vector<int> v;
    for (TextChunk* c = g_edit_chunks; c; c = c->next) v.push_back(c->count);
    return v;
}

// Byte offset a position designates, or -1 if its chunk is not in the text.
inline int offset_of(const TextPos& p) {
    if (!p.chunk) return g_edit_chunks ? -1 : 0;
    int off = 0;
    for (TextChunk* c = g_edit_chunks; c; c = c->next) {
        if (c == p.chunk) {
            return p.index <= c->count ? off + p.index : -1;
        }
        off += c->count;
    }
    return -1;
}

// The position of a byte offset (the end for the text length).
inline TextPos pos_at(int off) {
    for (TextChunk* c = g_edit_chunks; c; c = c->next) {
        if (off < c->count || !c->next) return {c, int16_t(off)};
        off -= c->count;
    }
    return {nullptr, 0};
}

inline bool is_char_start(const std::string& s, size_t off) {
    size_t i = 0;
    while (i < off) i += (is_gb_byte(uint8_t(s[i])) && i + 1 < s.size()) ? 2 : 1;
    return i == off;
}

// Links, counts, length, and a cursor on a character start or at the end.
inline void expect_invariants(const char* where) {
    SCOPED_TRACE(where);
    int sum = 0;
    TextChunk* prev = nullptr;
    for (TextChunk* c = g_edit_chunks; c; c = c->next) {
        EXPECT_EQ(c->prev, prev);
        EXPECT_GE(c->count, 1);
        EXPECT_LE(c->count, CHUNK_TEXT_SIZE);
        sum += c->count;
        prev = c;
    }
    EXPECT_EQ(g_edit_len, sum);
    if (!g_edit_chunks) {
        EXPECT_EQ(g_edit_pos.chunk, nullptr);
        return;
    }
    int off = offset_of(g_edit_pos);
    ASSERT_GE(off, 0) << "cursor outside the text";
    if (g_edit_pos.chunk->next) {
        EXPECT_LT(g_edit_pos.index, g_edit_pos.chunk->count);
    }
    EXPECT_TRUE(is_char_start(text(), size_t(off))) << "cursor at " << off;
}

}  // namespace edtest
