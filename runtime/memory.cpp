/*
 * Allocates far-heap memory and, when the heap is short, frees cached buffers and retries. Both
 * allocation wrappers end in one retry loop, which empties the shared cache list in stages and,
 * for new blocks only, then lets an installed handler release more. List helpers link and unlink
 * cache nodes without freeing them, and string joining allocates through the same path, so it too
 * can purge the cache.
 */
#include "runtime/memory.h"

#include <cstdarg>
#include <cstring>

#include "pc/farheap.h"
#include "runtime/message.h"

CachedBuffer* g_cached_buffers = nullptr;

namespace {
ReleaseHandler s_release_handler = nullptr;

// Gives back cached buffers: those beyond the CACHE_KEEP newest, or the whole list
// when it is no longer than that. Returns how many nodes the walk stepped over.
int16_t purge_cache() {
    int16_t count = 0;
    CachedBuffer* last_kept = nullptr;
    for (CachedBuffer* n = g_cached_buffers; n && count < CACHE_KEEP; n = n->next) {
        last_kept = n;
        ++count;
    }
    CachedBuffer* released;
    // With 25 nodes the first call frees 15 and the next the remaining 10; both return 10. Zero
    // therefore means the list was already empty.
    if (!last_kept || !last_kept->next) {
        released = g_cached_buffers;
        g_cached_buffers = nullptr;
    } else {
        released = last_kept->next;
        last_kept->next = nullptr;
    }
    while (released) {
        // The link lies inside the block being freed, so it is read first.
        CachedBuffer* next = released->next;
        pc::farfree(released);
        released = next;
    }
    return count;
}

void* try_heap(uint16_t size, bool fresh, void* ptr) {
    return fresh ? pc::farmalloc(size) : pc::farrealloc(ptr, size);
}
}  // namespace

int16_t list_push(CachedBuffer* node, CachedBuffer** head) {
    if (!node) return LIST_MISSING;
    node->next = *head;
    *head = node;
    return 1;
}

int16_t list_unlink(CachedBuffer* node, CachedBuffer** head) {
    if (!node || !*head) return LIST_MISSING;
    if (*head == node) {
        *head = node->next;
        return 1;
    }
    for (CachedBuffer* n = *head; n->next; n = n->next) {
        if (n->next == node) {
            n->next = node->next;
            return 1;
        }
    }
    return LIST_MISSING;
}

void* purging_alloc(uint16_t size, bool fresh, void* ptr) {
    if (void* p = try_heap(size, fresh, ptr)) return p;
    for (;;) {
        int16_t count = purge_cache();
        if (count == 0 && fresh) {
            for (int16_t slot = 0; slot < RELEASE_SLOTS; ++slot) release_hook(slot);
        }
        if (void* p = try_heap(size, fresh, ptr)) return p;
        // An empty cache makes this round's attempt the last. Since a purge leaves at most ten
        // nodes and the next one none, the loop ends by its third round.
        if (count == 0) break;
    }
    report_error(ERR_NO_MEMORY);
    return nullptr;
}

void* alloc_or_purge(uint16_t size) { return purging_alloc(size, true, nullptr); }

void* realloc_or_purge(void* ptr, uint16_t size) { return purging_alloc(size, false, ptr); }

// Without a handler the slot number comes back unchanged; purging_alloc ignores the result either
// way.
int16_t release_hook(int16_t slot) { return s_release_handler ? s_release_handler(slot) : slot; }

void set_release_handler(ReleaseHandler handler) { s_release_handler = handler; }

char* join_strings(const char* first, ...) {
    if (!first) return nullptr;
    // Summed wide: a 16-bit sum would wrap and the copy would overrun the block.
    uint32_t total = std::strlen(first);
    va_list ap;
    va_start(ap, first);
    while (const char* s = va_arg(ap, const char*)) total += std::strlen(s);
    va_end(ap);
    if (total + 1 > 0xFFFFu) {
        report_error(ERR_NO_MEMORY);
        return nullptr;
    }
    char* out = static_cast<char*>(alloc_or_purge(uint16_t(total + 1)));
    if (!out) return nullptr;
    char* end = out;
    // The measuring pass used up the argument list, so copying has to restart it.
    va_start(ap, first);
    for (const char* s = first; s; s = va_arg(ap, const char*)) {
        size_t n = std::strlen(s);
        std::memcpy(end, s, n);
        end += n;
    }
    va_end(ap);
    *end = '\0';
    return out;
}
