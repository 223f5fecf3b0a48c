// Block numbers of the card system's data files: freed numbers wait in a ring in
// memory and overflow onto a free chain threaded through the free blocks on disk.
#pragma once
#include <cstdint>

constexpr int16_t FREE_RING_SIZE = 17;  // holds at most 16 numbers
constexpr uint16_t BLOCK_BASE_SMALL = 12;    // header bytes of kinds 2 and 3
constexpr uint16_t BLOCK_BASE_LARGE = 1020;  // header bytes of kinds 4 and 5

// At the start of every block on a free chain.
struct FreeLink {
    uint16_t mark1;  // FFFFh
    uint16_t mark2;  // FFFFh
    uint16_t next;   // next free block, 0 at the end
};
static_assert(sizeof(FreeLink) == 6);

struct DataFile {
    int16_t handle;
    uint8_t kind;  // 1 .. 5
    uint8_t slot;  // index into g_small_file_headers or g_large_file_headers
    uint16_t ring_head, ring_tail;
    uint16_t small_ring_head, small_ring_tail;
    uint16_t ring[FREE_RING_SIZE];        // kinds 2..4, and the big blocks of kind 5
    uint16_t small_ring[FREE_RING_SIZE];  // small blocks of kind 5
};

// Header of a kind 2 or 3 file.
struct SmallFileHeader {
    uint16_t block_size;
    uint16_t highest_block;
    uint16_t reserved;
    uint16_t free_head;
    uint8_t reserved2[4];
};
static_assert(sizeof(SmallFileHeader) == 12);

// Header of a kind 4 or 5 file.
struct LargeFileHeader {
    uint16_t big_block_size;
    uint8_t small_block_size;
    uint8_t reserved;
    uint16_t highest_big_block;
    uint16_t big_free_head;
    uint16_t small_free_head;
    uint8_t reserved2[1010];
};
static_assert(sizeof(LargeFileHeader) == 1020);

constexpr int SMALL_FILE_SLOTS = 256;  // every slot byte names one

// The data file the allocator works on; set by the layer that opens data files.
extern DataFile* g_current_data_file;
extern SmallFileHeader g_small_file_headers[SMALL_FILE_SLOTS];
// Array of the large headers, owned by the data-file layer.
extern LargeFileHeader* g_large_file_headers;

// A block number for the current file into *out. size and base give the block
// addresses for reading the free chain (the kind's block size, 12 or 1020).
// 1: the file grew; 2: a reused number (also kind 5, and kinds with nothing to
// hand out, which store nothing); -1: no number left below FFFFh; -2: disk access
// failed; -3: the file is damaged (block sizes that cannot hold a free link or do
// not divide, or a free chain that loops, leaves the file or enters a block in
// use; the chain is dropped from there on); -100: no file or header.
int16_t alloc_block_no(uint16_t* out, uint16_t size, uint16_t base);
// Hands n back. 1; 0 for n = 0; -2 when the full ring could not be spilled;
// -3 when it cannot be because the file is damaged or of a bad kind; -100
// without a current file.
int16_t free_block_no(uint16_t n);
// Moves the oldest number of the ring onto the chain on disk. 1 (also for kind
// 1); 0 when the ring is empty; -2 on a failed seek or write; -3 for a bad kind
// or blocks too small for a free link.
int16_t spill_free_block_no();
// 1 when n waits in the current file's ring.
int16_t block_no_in_ring(uint16_t n);
