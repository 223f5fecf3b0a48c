// Far-heap allocation that gives back cached buffers before it gives up.
#pragma once
#include <cstdint>

// A cached far-heap block: 8 bytes of its owner, then the link. Freeing the
// node frees the whole buffer.
struct CachedBuffer {
    uint8_t owner[8];
    CachedBuffer* next;
};

// Newest first; null when empty.
extern CachedBuffer* g_cached_buffers;

constexpr int16_t CACHE_KEEP = 10;
constexpr int16_t RELEASE_SLOTS = 20;
constexpr int16_t LIST_MISSING = -100;

// 1, or LIST_MISSING for a null node (nothing changed).
int16_t list_push(CachedBuffer* node, CachedBuffer** head);
// 1, or LIST_MISSING for a null node, an empty list or a node not on it.
int16_t list_unlink(CachedBuffer* node, CachedBuffer** head);

// Null only after the user was told "内存不够用".
void* alloc_or_purge(uint16_t size);
// A failed resize leaves ptr allocated and unchanged.
void* realloc_or_purge(void* ptr, uint16_t size);
void* purging_alloc(uint16_t size, bool fresh, void* ptr);

// The application's chance to free memory, offered slots 0 .. RELEASE_SLOTS - 1.
// Tests may replace what it does; by default it releases nothing.
int16_t release_hook(int16_t slot);
using ReleaseHandler = int16_t (*)(int16_t slot);
void set_release_handler(ReleaseHandler handler);

// New far-heap string: first and the further strings up to a null pointer.
// Null if first is null or memory ran out. The caller frees it with pc::farfree.
char* join_strings(const char* first, ...);
