#include "pc/farheap.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/detail.h"

namespace pc {

namespace {
uint32_t s_capacity = 0;
uint32_t s_used = 0;
char s_removed_mark;
void* const REMOVED = &s_removed_mark;  // a slot whose block was given back

// Block -> size asked for. Open addressing in one array rather than a node map:
// the editor's line records come and go at every key, and a node map takes and
// gives back a node of host memory for each of them besides the block. Blocks
// still allocated when the process ends are given back with the table, as DOS
// frees a program's memory at its end.
class BlockTable {
public:
    struct Slot {
        void* block;  // null: never used
        uint32_t size;
    };
    ~BlockTable() { clear(); }

    // The slot of one of our blocks; null for any other pointer.
    Slot* find(void* block) {
        if (slots_.empty()) return nullptr;
        for (size_t i = home(block);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (s.block == block) return &s;
            if (!s.block) return nullptr;
        }
    }
    // block is not in the table.
    void insert(void* block, uint32_t size) {
        if ((live_ + removed_ + 1) * 4 > slots_.size() * 3) rebuild();
        size_t i = home(block);
        while (slots_[i].block && slots_[i].block != REMOVED) i = (i + 1) & (slots_.size() - 1);
        if (slots_[i].block == REMOVED) --removed_;
        slots_[i] = {block, size};
        ++live_;
    }
    // A slot find gave.
    void erase(Slot* s) {
        s->block = REMOVED;
        --live_;
        ++removed_;
    }
    size_t size() const { return live_; }
    // Frees every block and forgets them.
    void clear() {
        for (Slot& s : slots_)
            if (s.block && s.block != REMOVED) std::free(s.block);
        slots_.clear();
        live_ = removed_ = 0;
    }

private:
    size_t home(void* block) const {
        return size_t(uint64_t(uintptr_t(block)) * 0x9E3779B97F4A7C15ull >> 32) & (slots_.size() - 1);
    }
    // Twice the live blocks' room, none removed.
    void rebuild() {
        std::vector<Slot> old;
        old.swap(slots_);
        size_t n = 16;
        while (n < (live_ + 1) * 2) n *= 2;
        slots_.assign(n, Slot{nullptr, 0});
        live_ = removed_ = 0;
        for (const Slot& s : old)
            if (s.block && s.block != REMOVED) insert(s.block, s.size);
    }

    std::vector<Slot> slots_;  // a power of two of them
    size_t live_ = 0, removed_ = 0;
};
BlockTable s_blocks;
std::vector<uint32_t> s_peaks;

// A request that needs `need` bytes of capacity in all.
void note_need(uint32_t need) {
    if (s_peaks.empty() || need > s_peaks.back()) s_peaks.push_back(need);
}

// What a block costs in a DOS heap: whole paragraphs plus one for its header.
uint32_t cost(uint32_t size) { return ((size + 15u) & ~15u) + 16u; }
}  // namespace

void detail::reset_far_heap(uint32_t capacity) {
    s_blocks.clear();
    s_used = 0;
    s_capacity = capacity;
    s_peaks.clear();
}

void* farmalloc(uint32_t size) {
    uint32_t c = cost(size);
    if (size < 0xFFFF0u) note_need(s_used + c);
    if (size >= 0xFFFF0u || c > s_capacity - s_used) return nullptr;
    void* p = std::malloc(size ? size : 1);
    if (!p) return nullptr;
    s_blocks.insert(p, size);
    s_used += c;
    return p;
}

void* farrealloc(void* block, uint32_t size) {
    if (!block) return farmalloc(size);
    BlockTable::Slot* known = s_blocks.find(block);
    if (!known) return nullptr;
    uint32_t old_cost = cost(known->size);
    uint32_t c = cost(size);
    if (size < 0xFFFF0u && c > old_cost) note_need(s_used - old_cost + c);
    if (size >= 0xFFFF0u || (c > old_cost && c - old_cost > s_capacity - s_used)) return nullptr;
    void* p = std::realloc(block, size ? size : 1);
    if (!p) return nullptr;
    s_blocks.erase(known);
    s_blocks.insert(p, size);
    s_used = s_used - old_cost + c;
    return p;
}

void farfree(void* block) {
    if (!block) return;
    BlockTable::Slot* known = s_blocks.find(block);
    if (!known) return;  // not ours: ignored, as the run-time would corrupt nothing here
    s_used -= cost(known->size);
    s_blocks.erase(known);
    std::free(block);
}

uint32_t farcoreleft() { return s_capacity - s_used; }
void set_far_heap_capacity(uint32_t bytes) { s_capacity = bytes < s_used ? s_used : bytes; }
uint32_t far_heap_capacity() { return s_capacity; }
uint32_t far_heap_blocks() { return uint32_t(s_blocks.size()); }
const std::vector<uint32_t>& far_heap_peaks() { return s_peaks; }

}  // namespace pc
