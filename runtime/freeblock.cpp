#include "runtime/freeblock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pc/dos.h"
#include "runtime/files.h"
#include "runtime/message.h"

DataFile* g_current_data_file = nullptr;
SmallFileHeader g_small_file_headers[SMALL_FILE_SLOTS];
LargeFileHeader* g_large_file_headers = nullptr;

namespace {

constexpr uint16_t LAST_NUMBER = 0xFFFF;
constexpr uint16_t LINK_BYTES = 6;
constexpr uint16_t FREE_MARK = 0xFFFF;  // both first words of a block on a chain
constexpr uint16_t SPILL_COUNT = 8;
constexpr uint16_t REFILL_COUNT = 9;
constexpr int16_t DAMAGED = -3;

struct Ring {
    uint16_t* slots;
    uint16_t* head;
    uint16_t* tail;
};

uint16_t step(uint16_t i) { return uint16_t((i + 1) % FREE_RING_SIZE); }
bool ring_empty(const Ring& r) { return *r.head == *r.tail; }
bool ring_full(const Ring& r) { return step(*r.tail) == *r.head; }

uint16_t ring_take(Ring& r) {
    uint16_t n = r.slots[*r.head];
    *r.head = step(*r.head);
    return n;
}
void ring_add(Ring& r, uint16_t n) {
    r.slots[*r.tail] = n;
    *r.tail = step(*r.tail);
}
bool in_ring(const Ring& r, uint16_t n) {
    for (uint16_t i = *r.head; i != *r.tail; i = step(i))
        if (r.slots[i] == n) return true;
    return false;
}

Ring big_ring(DataFile& f) { return Ring{f.ring, &f.ring_head, &f.ring_tail}; }
Ring small_ring(DataFile& f) { return Ring{f.small_ring, &f.small_ring_head, &f.small_ring_tail}; }

// One kind's numbers: its ring, the head of its chain on disk, the highest number
// handed out (none for the small blocks of kind 5), where its blocks lie, and the
// highest number a link may name.
struct Chain {
    Ring ring{};
    uint16_t* free_head = nullptr;
    uint16_t* highest = nullptr;
    uint16_t size = 0;
    uint16_t base = 0;
    uint16_t limit = 0;
};

LargeFileHeader* large_header(const DataFile& f) {
    return g_large_file_headers ? &g_large_file_headers[f.slot] : nullptr;
}

// Small blocks in a big one, or 0 when the header's sizes make no sense.
int32_t small_per_big(const LargeFileHeader& h) {
    if (h.small_block_size == 0) return 0;
    int32_t k = int16_t(h.big_block_size) / int16_t(h.small_block_size);
    return k < 1 ? 0 : k;
}

Chain big_chain(DataFile& f, LargeFileHeader& h) {
    return Chain{big_ring(f), &h.big_free_head, &h.highest_big_block, h.big_block_size, BLOCK_BASE_LARGE,
                 h.highest_big_block};
}
Chain small_chain(DataFile& f, LargeFileHeader& h) {
    int32_t last = int32_t(h.highest_big_block) * small_per_big(h);
    return Chain{small_ring(f), &h.small_free_head, nullptr, h.small_block_size, BLOCK_BASE_LARGE,
                 uint16_t(last > LAST_NUMBER ? LAST_NUMBER : last)};
}

// The chain of the file's kind (2..5); false when the file's header is missing.
bool chain_of(DataFile& f, Chain* out) {
    if (f.kind == 2 || f.kind == 3) {
        SmallFileHeader& h = g_small_file_headers[f.slot];
        *out = Chain{big_ring(f), &h.free_head, &h.highest_block, h.block_size, BLOCK_BASE_SMALL, h.highest_block};
        return true;
    }
    LargeFileHeader* h = large_header(f);
    if (!h) return false;
    *out = f.kind == 4 ? big_chain(f, *h) : small_chain(f, *h);
    return true;
}

void say_no_numbers_left() { pc::dos_printf("%s", "\n MaxBlkNo > 0xFFFF!"); }

// Positions the file at block n; -2 (with the message shown) on failure.
int16_t seek_block(int16_t handle, uint16_t n, uint16_t size, uint16_t base) {
    int64_t offset = int64_t(base) + (int64_t(n) - 1) * size;
    if (offset < 0 || offset > INT32_MAX) {  // beyond what DOS can address
        report_error(ERR_SYSTEM);
        return -2;
    }
    return seek_file_checked(handle, int32_t(offset), 0) < 0 ? -2 : 0;
}

// A free link needs a block of its own; smaller blocks mean a damaged header.
bool holds_a_link(uint16_t size) { return size >= LINK_BYTES; }

// The link at the start of block n; DAMAGED (nothing shown) when the block is too
// small for one or the file ends inside it, -2 (shown) when the disk failed.
int16_t read_link(int16_t handle, uint16_t n, uint16_t size, uint16_t base, FreeLink* link) {
    if (!holds_a_link(size)) return DAMAGED;
    if (seek_block(handle, n, size, base) < 0) return -2;
    uint8_t b[LINK_BYTES];
    int16_t got = read_file_checked(handle, b, LINK_BYTES);
    if (got < 0) return -2;
    if (got < int16_t(LINK_BYTES)) return DAMAGED;
    *link = FreeLink{uint16_t(b[0] | b[1] << 8), uint16_t(b[2] | b[3] << 8), uint16_t(b[4] | b[5] << 8)};
    return 0;
}

// The link of a free block at `at`: both free marks, then the next number.
void put_free_link(uint8_t* at, uint16_t next) {
    const uint8_t b[LINK_BYTES] = {uint8_t(FREE_MARK), uint8_t(FREE_MARK >> 8), uint8_t(FREE_MARK),
                                   uint8_t(FREE_MARK >> 8), uint8_t(next), uint8_t(next >> 8)};
    std::memcpy(at, b, LINK_BYTES);
}

// Writes count bytes of links where the file stands; -2 (shown) when the disk
// failed or took only part of them: a half-written link would break the chain.
int16_t write_links(int16_t handle, const uint8_t* bytes, uint16_t count) {
    int16_t put = write_file_checked(handle, bytes, count);
    if (put < 0) return -2;
    if (put < int16_t(count)) {
        report_error(ERR_DISK_FULL);
        return -2;
    }
    return 0;
}

int16_t write_link(int16_t handle, uint16_t n, uint16_t size, uint16_t base, uint16_t next) {
    if (!holds_a_link(size)) {
        report_error(ERR_BAD_DATA_FILE);
        return DAMAGED;
    }
    if (seek_block(handle, n, size, base) < 0) return -2;
    uint8_t b[LINK_BYTES];
    put_free_link(b, next);
    return write_links(handle, b, LINK_BYTES);
}

// Takes up to nine numbers from the chain into the empty ring. A number enters the
// ring only once its link was read and looks free, so a failure loses none and
// repeats none. A damaged chain is dropped from the damage on: what follows cannot
// be trusted, and a head left there would make every later call fail. Only what
// costs no extra disk access is checked: a number above the highest, one met
// before (a loop), a block without the free marks (one in use) or too small.
int16_t refill(int16_t handle, Chain& c, uint16_t size, uint16_t base) {
    *c.ring.head = *c.ring.tail = 0;
    while (*c.ring.tail < REFILL_COUNT && *c.free_head != 0) {
        uint16_t n = *c.free_head;
        FreeLink link{};
        int16_t got = n > c.limit || in_ring(c.ring, n) ? DAMAGED : read_link(handle, n, size, base, &link);
        if (got == -2) return -2;
        if (got == DAMAGED || link.mark1 != FREE_MARK || link.mark2 != FREE_MARK) {
            *c.free_head = 0;
            report_error(ERR_BAD_DATA_FILE);
            return DAMAGED;
        }
        ring_add(c.ring, n);
        *c.free_head = link.next;
    }
    return 0;
}

// From the ring, else from the chain, else a new number above the highest.
int16_t take_number(int16_t handle, Chain& c, uint16_t* out, uint16_t size, uint16_t base) {
    if (!ring_empty(c.ring)) {
        *out = ring_take(c.ring);
        return 2;
    }
    if (*c.free_head != 0) {
        int16_t r = refill(handle, c, size, base);
        if (r < 0) return r;
        *out = ring_take(c.ring);
        return 2;
    }
    if (*c.highest == LAST_NUMBER) {
        say_no_numbers_left();
        return -1;
    }
    *out = ++*c.highest;
    return 1;
}

// Moves the oldest number of the ring to the front of the chain on disk.
int16_t spill_oldest(int16_t handle, Chain& c) {
    uint16_t m = c.ring.slots[*c.ring.head];
    int16_t r = write_link(handle, m, c.size, c.base, *c.free_head);
    if (r < 0) return r;
    *c.free_head = m;
    ring_take(c.ring);
    return 1;
}

// Puts links on blocks from .. to, each naming the block before it and `from`
// naming `next`, a span of up to 4 KB at a time: the span is read, its links are
// put in and it is written back whole, so that the bytes between the links stay
// as they were, and thousands of links cost a few disk accesses instead of two
// each. Past the file's end the span holds zeros, as a link written there leaves
// before it. -2 (shown) when the disk failed.
int16_t write_descending_links(int16_t handle, uint16_t size, uint16_t base, int32_t from, int32_t to,
                               uint16_t next) {
    constexpr size_t SPAN_BYTES = 4096;
    uint8_t span[SPAN_BYTES];
    const int32_t per_span = int32_t((SPAN_BYTES - LINK_BYTES) / size) + 1;
    for (int32_t first = from; first <= to; first += per_span) {
        const int32_t last = std::min(to, first + per_span - 1);
        const uint16_t bytes = uint16_t(size_t(last - first) * size + LINK_BYTES);
        if (seek_block(handle, uint16_t(first), size, base) < 0) return -2;
        int16_t got = read_file_checked(handle, span, bytes);
        if (got < 0) return -2;
        std::memset(span + got, 0, size_t(bytes - got));
        for (int32_t n = first; n <= last; ++n)
            put_free_link(span + size_t(n - first) * size, n == from ? next : uint16_t(n - 1));
        if (seek_block(handle, uint16_t(first), size, base) < 0 || write_links(handle, span, bytes) < 0) return -2;
    }
    return 0;
}

// Gives back what take_number just returned with result `how`.
void untake_number(Chain& c, int16_t how) {
    if (how == 1)
        --*c.highest;
    else
        *c.ring.head = uint16_t((*c.ring.head + FREE_RING_SIZE - 1) % FREE_RING_SIZE);
}

// Kind 5 with no small block free: cut a big block t into k small ones, hand out
// the first and keep the rest. Nothing changes unless every step succeeds.
int16_t cut_big_block(DataFile& f, LargeFileHeader& h, uint16_t* out, uint16_t base) {
    const int32_t k = small_per_big(h);
    if (k == 0 || !holds_a_link(h.small_block_size)) {
        report_error(ERR_BAD_DATA_FILE);
        return DAMAGED;
    }
    Chain big = big_chain(f, h);
    uint16_t t = 0;
    int16_t how = take_number(f.handle, big, &t, h.big_block_size, base);
    if (how < 0) return how;
    const int32_t first = (int32_t(t) - 1) * k + 1;
    if (first + k - 1 > LAST_NUMBER) {
        untake_number(big, how);
        say_no_numbers_left();
        return -1;
    }

    // The others are freed one by one in rising order, eight spilled whenever the
    // ring is full, as the other programs of the card system do, so that ring,
    // chain and disk come out as theirs. The ring and the chain are empty here
    // (alloc_block_no cuts only then), so that comes to this: the oldest ones,
    // first+1 up to first+spilled, go to the chain, each link naming the one
    // before, and the rest wait in the ring. The links go to disk first and the
    // ring and chain change only once all are there: a failed write leaves all as
    // it was, the links already written lying in free blocks.
    Chain small = small_chain(f, h);
    const int32_t freed = k - 1, room = FREE_RING_SIZE - 1;
    const int32_t spilled = freed > room ? SPILL_COUNT * ((freed - room + SPILL_COUNT - 1) / SPILL_COUNT) : 0;
    int16_t r = write_descending_links(f.handle, small.size, small.base, first + 1, first + spilled, *small.free_head);
    if (r < 0) {
        untake_number(big, how);
        return r;
    }
    const uint16_t at = *small.ring.head;
    for (int32_t j = std::max<int32_t>(0, freed - FREE_RING_SIZE); j < freed; ++j)
        small.ring.slots[(at + j) % FREE_RING_SIZE] = uint16_t(first + 1 + j);
    *small.ring.head = uint16_t((at + spilled) % FREE_RING_SIZE);
    *small.ring.tail = uint16_t((at + freed) % FREE_RING_SIZE);
    if (spilled > 0) *small.free_head = uint16_t(first + spilled);
    *out = uint16_t(first);
    return 2;
}

}  // namespace

int16_t alloc_block_no(uint16_t* out, uint16_t size, uint16_t base) {
    if (!g_current_data_file) return -100;
    DataFile& f = *g_current_data_file;
    if (f.kind < 2 || f.kind > 5) return 2;  // nothing to hand out
    Chain c;
    if (!chain_of(f, &c)) return -100;
    if (f.kind != 5) return take_number(f.handle, c, out, size, base);
    if (!ring_empty(c.ring) || *c.free_head != 0) return take_number(f.handle, c, out, size, base);
    return cut_big_block(f, *large_header(f), out, base);
}

int16_t free_block_no(uint16_t n) {
    if (!g_current_data_file) return -100;
    if (n == 0) return 0;  // 0 is "no block"; it must never be handed out
    DataFile& f = *g_current_data_file;
    Ring r = f.kind == 5 ? small_ring(f) : big_ring(f);
    if (ring_full(r)) {
        int16_t spilled = 0;
        for (uint16_t i = 0; i < SPILL_COUNT && spilled != DAMAGED; ++i) spilled = spill_free_block_no();
        // Still full: the disk refused or the file is damaged. Overwriting would
        // lose sixteen numbers. Damage does not pass by trying again.
        if (ring_full(r)) return f.kind >= 2 && f.kind <= 5 && spilled != DAMAGED ? -2 : -3;
    }
    ring_add(r, n);
    return 1;
}

int16_t spill_free_block_no() {
    if (!g_current_data_file) return -100;
    DataFile& f = *g_current_data_file;
    if (f.kind == 0 || f.kind > 5) return -3;
    if (f.kind == 1) return 1;
    Chain c;
    if (!chain_of(f, &c)) return -100;
    if (ring_empty(c.ring)) return 0;
    return spill_oldest(f.handle, c);
}

int16_t block_no_in_ring(uint16_t n) {
    if (!g_current_data_file) return 0;
    DataFile& f = *g_current_data_file;
    if (f.kind < 2 || f.kind > 5) return 0;
    return in_ring(f.kind == 5 ? small_ring(f) : big_ring(f), n) ? 1 : 0;
}
