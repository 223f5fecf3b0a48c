// The store's allocator: when the far heap runs out, the partly filled chunks of
// both lists are packed together and the request is tried once more.
#include <cstring>

#include "editor/store.h"
#include "editor/store_detail.h"
#include "pc/farheap.h"

namespace {

constexpr int HELD_MAX = 16;
TextPos* s_held[HELD_MAX];
int s_held_count = 0;
bool s_held_overflow = false;  // then compaction would lose a position: it is skipped

// Every position that must keep designating its byte, each once.
int collect_positions(TextPos** out, int cap) {
    int n = 0;
    auto add = [&](TextPos* p) {
        for (int k = 0; k < n; ++k)
            if (out[k] == p) return;
        if (n < cap) out[n++] = p;
    };
    add(&g_edit_pos);
    for (int k = 0; k < s_held_count; ++k) add(s_held[k]);
    return n;
}

struct Positions {
    TextPos* fixed[HELD_MAX + 1];
    int fixed_count;
};

template <typename F>
void for_each_position(Positions& ps, F f) {
    for (int k = 0; k < ps.fixed_count; ++k) f(*ps.fixed[k]);
    for (LineStart* l = g_edit_lines; l; l = l->next) {
        bool held = false;
        for (int k = 0; k < ps.fixed_count; ++k) held = held || ps.fixed[k] == &l->start;
        if (!held) f(l->start);
    }
}

// Moves up to one chunk's free space worth of bytes from c's successor into c.
void pull_from_next(Positions& ps, TextChunk* c) {
    TextChunk* n = c->next;
    int16_t k = c->count;
    int16_t m = CHUNK_TEXT_SIZE - k;
    if (n->count < m) m = n->count;
    std::memcpy(c->text + k, n->text, size_t(m));
    copy_bytes(n->text + m, n->text, n->count - m);
    n->count -= m;
    c->count += m;
    bool released = n->count == 0;
    for_each_position(ps, [&](TextPos& p) {
        if (p.chunk != n) return;
        if (released || p.index < m)
            p = {c, int16_t(k + p.index)};
        else
            p.index -= m;
    });
    if (released) {
        unlink_chunk(&n);
        // (c, count) designates the successor's first byte when there is one.
        for_each_position(ps, [&](TextPos& p) {
            if (p.chunk == c && p.index >= c->count && c->next) p = {c->next, 0};
        });
    }
}

void compact_list(Positions& ps, TextChunk* c) {
    while (c && c->next) {
        TextChunk* n = c->next;
        if (c->count == 0 && c != g_edit_alloc_barrier) {
            for_each_position(ps, [&](TextPos& p) {
                if (p.chunk == c) p = {n, 0};
            });
            unlink_chunk(&c);
            continue;
        }
        if (c->count >= CHUNK_TEXT_SIZE || c == g_edit_alloc_barrier || n == g_edit_alloc_barrier) {
            c = n;
            continue;
        }
        pull_from_next(ps, c);
    }
}

}  // namespace

void hold_position(TextPos* pos) {
    if (s_held_count < HELD_MAX)
        s_held[s_held_count++] = pos;
    else
        s_held_overflow = true;
}

void drop_position(TextPos* pos) {
    for (int k = s_held_count - 1; k >= 0; --k) {
        if (s_held[k] == pos) {
            for (int j = k; j + 1 < s_held_count; ++j) s_held[j] = s_held[j + 1];
            --s_held_count;
            break;
        }
    }
    if (s_held_count == 0) s_held_overflow = false;
}

void* editor_alloc(uint16_t size) {
    if (void* p = pc::farmalloc(size)) return p;
    if (s_held_overflow) return nullptr;
    Positions ps;
    ps.fixed_count = collect_positions(ps.fixed, HELD_MAX + 1);
    compact_list(ps, g_edit_chunks);
    compact_list(ps, g_edit_saved);
    ++g_edit_store_gen;
    return pc::farmalloc(size);
}
