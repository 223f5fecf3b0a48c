/*
 * Edits the chunked text at the cursor and answers position questions about it. insert_bytes cuts
 * the input to the room left and hands it to the insert or overwrite path, which takes new chunks
 * from insert_chunks when the existing ones cannot hold it. insert_chunks and unlink_chunk change
 * only links, so their callers keep g_edit_len in step. An allocation may compact the list, so
 * positions needed afterwards are held and the place of a pending link is guarded by the barrier.
 * Changes of counts or links bump g_edit_store_gen, by which bytes_before knows whether its
 * remembered offset still counts.
 */
#include "editor/store.h"

#include <cstring>

#include "editor/store_detail.h"
#include "pc/farheap.h"

TextChunk* g_edit_alloc_barrier = nullptr;
uint16_t g_edit_store_gen = 0;

namespace {

// (chunk, count) is the end only for the last chunk; elsewhere it is the next chunk's start.
void normalize(TextPos* pos) {
    if (pos->chunk && pos->index >= pos->chunk->count && pos->chunk->next) *pos = {pos->chunk->next, 0};
}

TextPos end_of(TextChunk* c) { return {c, c ? c->count : int16_t(0)}; }

// The insert-mode half of insert_bytes, with n already within the room.
int16_t insert_at_cursor(const char* src, int16_t n, TextPos* out) {
    TextChunk* c = g_edit_pos.chunk;
    int16_t i = g_edit_pos.index;
    // Empty text, or a cursor at the end of a chunk that cannot take n more bytes: the bytes get
    // chunks of their own behind c. With c null they become the head of the list.
    if (!c || (i >= c->count && c->count + n > CHUNK_TEXT_SIZE)) {
        TextPos first;
        if (insert_chunks(src, n, c, &first) < 0) return -1;
        *out = first;
        // The cursor goes behind the new bytes.
        TextChunk* last = first.chunk;
        // One hop for each chunk after the first: n = 2 * CHUNK_TEXT_SIZE + 1 leaves
        // CHUNK_TEXT_SIZE + 1, then 1, so two hops reach the third chunk.
        for (int16_t left = n - CHUNK_TEXT_SIZE; left > 0; left -= CHUNK_TEXT_SIZE) last = last->next;
        g_edit_pos = end_of(last);
        normalize(&g_edit_pos);
        g_edit_len += n;
        return 1;
    }
    if (c->count + n <= CHUNK_TEXT_SIZE) {
        // Opens a gap of n bytes at i. Source and target overlap, which copy_bytes allows.
        copy_bytes(c->text + i, c->text + i + n, c->count - i);
        std::memcpy(c->text + i, src, size_t(n));
        c->count += n;
        *out = {c, i};
        g_edit_pos.index += n;
        g_edit_len += n;
        ++g_edit_store_gen;
        return 1;
    }
    if (i > 0) {
        // Split: the bytes from the cursor on go into chunks of their own, and the
        // cursor stands before them at the start of a chunk.
        if (insert_chunks(reinterpret_cast<const char*>(c->text + i), c->count - i, c, &g_edit_pos) < 0)
            return -1;
        // Cut only after the tail has its copy, so a failed allocation leaves c whole. The bytes
        // merely move, hence no change to g_edit_len.
        c->count = i;
        ++g_edit_store_gen;
        c = g_edit_pos.chunk;
    }
    // The cursor now stands at the start of c, so the new bytes belong at the end of p, or in new
    // chunks between p and c. After a split p is the shortened chunk: cut to 40 bytes, it takes 30
    // more if 70 fit. The cursor needs no move, as it already stands behind them.
    TextChunk* p = c->prev;
    if (p && p->count + n <= CHUNK_TEXT_SIZE) {
        std::memcpy(p->text + p->count, src, size_t(n));
        *out = {p, p->count};
        p->count += n;
        ++g_edit_store_gen;
    } else if (insert_chunks(src, n, p, out) < 0) {
        return -1;
    }
    g_edit_len += n;
    return 1;
}

// Replaces whole old characters, whatever the widths of the new ones. A double-byte character
// written over a single-byte one also takes the first byte of the next character; if that was
// double-byte, its second byte becomes a blank. Counts and links stay as they are until the text
// ends and the rest is inserted.
int16_t overwrite_at_cursor(const char* src, int16_t n, TextPos* out) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    // The insertion at the end of the text may allocate and so compact; the start position must
    // survive that.
    hold_position(out);
    int16_t result = 1;
    while (n > 0) {
        TextPos q = g_edit_pos;
        int16_t w = step_char(&g_edit_pos);
        if (w == 0) {
            // A separate result, because out must keep pointing at the first overwritten byte and
            // not at the appended rest.
            TextPos own;
            result = insert_at_cursor(reinterpret_cast<const char*>(s), n, &own) < 0 ? -1 : 1;
            break;
        }
        q.chunk->text[q.index] = *s++;
        --n;
        if (w == 2) {
            // Stepping, not adding 1 to the index, since the two bytes of a character may lie in
            // different chunks.
            step_byte(&q);
            if (n == 0) {
                // Half a double-byte character must not stay behind.
                q.chunk->text[q.index] = ' ';
                g_edit_pos = q;
            } else {
                q.chunk->text[q.index] = *s++;
                --n;
            }
        }
    }
    drop_position(out);
    return result;
}

}  // namespace

int16_t back_byte(TextPos* pos) {
    TextChunk* c = pos->chunk;
    if (!c) return 0;
    if (pos->index > 0) {
        --pos->index;
    } else {
        // Relies on chunks in the list not being empty: count - 1 must be a valid index.
        if (!c->prev) return 0;
        *pos = {c->prev, int16_t(c->prev->count - 1)};
    }
    return 1;
}

namespace {

// The last byte of the chunk before c is a lead-range byte.
bool prev_ends_in_lead(const TextChunk* c) {
    return c->prev && c->prev->count > 0 && is_gb_byte(c->prev->text[c->prev->count - 1]);
}

// Walks characters from a known character start up to target and settles on the
// last start passed.
int16_t rescan_back(TextPos* target, TextPos p) {
    for (;;) {
        TextPos s = p;
        int16_t b = byte_at(p);
        if (b < 0) return 0;  // target was not after the known start
        int16_t w = 1;
        step_byte(&p);
        // A lead-range byte takes its successor along unless target lies right behind it. With
        // four lead-range bytes from the known start, target 4 gives start 2 and width 2, while
        // target 3 gives start 2 and width 1.
        if (is_gb_byte(uint8_t(b)) && !same_pos(p, *target) && step_byte(&p)) w = 2;
        if (same_pos(p, *target)) {
            *target = s;
            return w;
        }
    }
}

}  // namespace

int16_t back_char(TextPos* pos) {
    TextChunk* c = pos->chunk;
    if (!c) return 0;
    int16_t i = pos->index;
    // If the byte two back is outside the lead range, the byte just before pos cannot be a trail
    // byte and is a character by itself. The three branches differ only in which chunk holds that
    // byte.
    if (i > 1) {
        if (!is_gb_byte(c->text[i - 2])) {
            pos->index = i - 1;
            return 1;
        }
    } else if (i == 1) {
        if (!prev_ends_in_lead(c)) {
            pos->index = 0;
            return 1;
        }
    } else {
        TextChunk* p = c->prev;
        if (!p) return 0;
        if (p->count > 1) {
            if (!is_gb_byte(p->text[p->count - 2])) {
                *pos = {p, int16_t(p->count - 1)};
                return 1;
            }
        } else if (!prev_ends_in_lead(p)) {
            *pos = {p, 0};
            return 1;
        }
    }
    // The byte two back may be a lead or a trail byte: only a scan from a
    // character start tells.
    TextPos known;
    if (!g_edit_cur_line) {
        known = {g_edit_chunks, 0};
    } else if (g_edit_col != g_edit_left) {
        // Inside the line its own start will do; at the left edge the character moved over belongs
        // to the line before, so the scan starts there.
        known = g_edit_cur_line->start;
    } else {
        if (!g_edit_cur_line->prev) return 0;
        known = g_edit_cur_line->prev->start;
    }
    return rescan_back(pos, known);
}

int16_t insert_chunks(const char* src, int16_t len, TextChunk* after, TextPos* out) {
    if (len <= 0) return 0;
    // The new chunks are chained privately and linked in only when all exist, so a
    // failure leaves the text as it was and compaction never sees half a chain.
    TextChunk* first = nullptr;
    TextChunk* last = nullptr;
    TextChunk* saved_barrier = g_edit_alloc_barrier;
    // Keeps after and its successor out of compaction during the allocations below. This also
    // keeps src valid when it points into after's own text, as in the split in insert_at_cursor.
    g_edit_alloc_barrier = after;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    for (int16_t left = len; left > 0; left -= CHUNK_TEXT_SIZE) {
        TextChunk* c = static_cast<TextChunk*>(editor_alloc(sizeof(TextChunk)));
        if (!c) {
            while (first) {
                TextChunk* next = first->next;
                pc::farfree(first);
                first = next;
            }
            g_edit_alloc_barrier = saved_barrier;
            return -1;
        }
        c->count = left < CHUNK_TEXT_SIZE ? left : CHUNK_TEXT_SIZE;
        std::memcpy(c->text, s, size_t(c->count));
        s += c->count;
        append_node(c, last, first);
        last = c;
    }
    g_edit_alloc_barrier = saved_barrier;
    // Read only now, because compaction during the allocations may have altered the list.
    TextChunk* follow = after ? after->next : g_edit_chunks;
    first->prev = after;
    last->next = follow;
    if (follow) follow->prev = last;
    if (after)
        after->next = first;
    else
        g_edit_chunks = first;
    ++g_edit_store_gen;
    *out = {first, 0};
    return 1;
}

int16_t insert_bytes(const char* src, int16_t n, TextPos* out) {
    int16_t room = g_edit_max_len - g_edit_len;
    // Overwriting uses up no room until it passes the end of the text, so the limit counts from
    // the cursor. With a maximum of 100, a length of 98 and the cursor at 50, the room is 50 and
    // not 2.
    if (!g_edit_insert && room < n) room = g_edit_max_len - bytes_before(g_edit_pos);
    if (room > 0 && room < n) {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
        int16_t fit = 0;
        // Takes whole characters while they fit: three double-byte characters with room for 5
        // bytes give fit = 4. Since room < n, s[fit] stays within src.
        for (;;) {
            int16_t w = is_gb_byte(s[fit]) ? 2 : 1;
            if (fit + w > room) break;
            fit += w;
        }
        n = fit;
    }
    if (room <= 0 || n <= 0) return 0;
    *out = g_edit_pos;
    bool at_end = !g_edit_pos.chunk || byte_at(g_edit_pos) < 0;
    if (g_edit_insert || at_end) return insert_at_cursor(src, n, out);
    return overwrite_at_cursor(src, n, out);
}

void delete_bytes(TextPos from, TextPos to) {
    if (!from.chunk || from.index >= from.chunk->count || !to.chunk) {
        g_edit_pos = from;
        return;
    }
    // A position behind the chunk's last byte means that last byte, as to is included.
    if (to.index >= to.chunk->count) to.index = to.chunk->count - 1;
    ++g_edit_store_gen;
    // Clears everything ahead of to's chunk. With chunks of 100 bytes, from at 40 in the first and
    // to at 9 in the third, 60 and 100 bytes go here and 10 below.
    while (from.chunk != to.chunk) {
        TextChunk* c = from.chunk;
        if (from.index == 0) {
            g_edit_len -= c->count;
            unlink_chunk(&c);
        } else {
            g_edit_len -= c->count - from.index;
            c->count = from.index;
            c = c->next;
        }
        from = {c, 0};
        if (!c) {  // to was not in the list after from
            g_edit_pos = {nullptr, 0};
            return;
        }
    }
    TextChunk* c = from.chunk;
    int16_t gone = to.index - from.index + 1;
    if (gone <= 0) {
        g_edit_pos = from;
        return;
    }
    copy_bytes(c->text + to.index + 1, c->text + from.index, c->count - to.index - 1);
    c->count -= gone;
    g_edit_len -= gone;
    // An emptied chunk leaves the list; the cursor goes to its successor, else to the end of its
    // predecessor, or to the null position when no text is left.
    if (c->count == 0) {
        TextChunk* prev = c->prev;
        unlink_chunk(&c);
        if (c)
            g_edit_pos = {c, 0};
        else
            g_edit_pos = end_of(prev);
    } else {
        g_edit_pos = from;
        normalize(&g_edit_pos);
    }
}

int16_t copy_out_text(TextPos pos, int16_t count, char** dst) {
    // The old string is gone even if the allocation below fails; *dst is then null, unless it was
    // g_edit_src, which stays in place.
    if (*dst && *dst != g_edit_src) {
        pc::farfree(*dst);
        *dst = nullptr;
    }
    uint16_t want = uint16_t(count < 0 ? 0 : count);
    hold_position(&pos);
    char* s = static_cast<char*>(editor_alloc(uint16_t(want + 21)));
    drop_position(&pos);
    if (!s) return -1;
    uint16_t n = 0;
    while (n < want && pos.chunk) {
        int16_t take = pos.chunk->count - pos.index;
        if (take <= 0) break;
        if (take > want - n) take = int16_t(want - n);
        std::memcpy(s + n, pos.chunk->text + pos.index, size_t(take));
        n += uint16_t(take);
        pos = {pos.chunk->next, 0};
    }
    s[n] = '\0';
    *dst = s;
    return 1;
}

void unlink_chunk(TextChunk** chunk) {
    TextChunk* c = *chunk;
    if (!c) return;
    TextChunk* next = c->next;
    // A chunk without a predecessor may head the text or the saved list, and that head must move
    // on before the chunk is freed.
    if (c->prev) {
        c->prev->next = next;
    } else if (g_edit_chunks == c) {
        g_edit_chunks = next;
    } else if (g_edit_saved == c) {
        g_edit_saved = next;
    }
    if (next) next->prev = c->prev;
    ++g_edit_store_gen;
    pc::farfree(c);
    *chunk = next;
}

void release_chunks(TextChunk** head) {
    while (*head) {
        TextChunk* c = *head;
        unlink_chunk(&c);
        *head = c;
    }
}

// Source comes first, unlike memcpy. Going through buf makes overlap harmless, and a larger count
// is cut to the size of buf.
void copy_bytes(const void* src, void* dst, int16_t count) {
    if (count <= 0) return;
    uint8_t buf[CHUNK_TEXT_SIZE];
    if (count > CHUNK_TEXT_SIZE) count = CHUNK_TEXT_SIZE;
    std::memcpy(buf, src, size_t(count));
    std::memcpy(dst, buf, size_t(count));
}

int16_t chunk_list_length(const TextChunk* head) {
    int16_t n = 0;
    for (; head; head = head->next) n += head->count;
    return n;
}

namespace {
// Where the hint says a chunk's first byte lies in the text.
struct OffsetHint {
    const TextChunk* chunk;
    const TextChunk* head;
    int16_t before;
    uint16_t gen;
};
OffsetHint s_hint = {nullptr, nullptr, 0, 0};
constexpr int HINT_REACH = 8;
}  // namespace

int16_t bytes_before(const TextPos& pos) {
    const TextChunk* target = pos.chunk;
    if (!target) return 0;
    int16_t before = -1;
    if (s_hint.chunk && s_hint.gen == g_edit_store_gen && s_hint.head == g_edit_chunks) {
        // Near the hint: walk a few chunks either way instead of the whole list.
        const TextChunk* f = s_hint.chunk;
        const TextChunk* b = s_hint.chunk;
        int16_t fb = s_hint.before, bb = s_hint.before;
        for (int k = 0; k <= HINT_REACH && before < 0; ++k) {
            // fb and bb are the bytes ahead of f and b. Going back subtracts the count of the
            // chunk arrived at: from offset 200 to a predecessor of 60 bytes gives 140.
            if (f == target) before = fb;
            else if (b == target) before = bb;
            if (f) {
                fb += f->count;
                f = f->next;
            }
            if (b) {
                b = b->prev;
                if (b) bb -= b->count;
            }
        }
    }
    if (before < 0) {
        before = 0;
        const TextChunk* c = g_edit_chunks;
        for (; c && c != target; c = c->next) before += c->count;
        if (!c) return 0;  // not in the text
    }
    // Remembers the chunk's start, not pos itself, so later calls for nearby chunks take the short
    // walk.
    s_hint = {target, g_edit_chunks, before, g_edit_store_gen};
    return int16_t(before + pos.index);
}
