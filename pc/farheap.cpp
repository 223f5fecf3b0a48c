#include "pc/farheap.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "pc/detail.h"

namespace pc {

namespace {
uint32_t s_capacity = 0;
uint32_t s_used = 0;
// Block -> size asked for. Blocks still allocated when the process ends are
// given back with the table, as DOS frees a program's memory at its end.
struct BlockTable : std::unordered_map<void*, uint32_t> {
    ~BlockTable() {
        for (auto& b : *this) std::free(b.first);
    }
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
    for (auto& b : s_blocks) std::free(b.first);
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
    s_blocks[p] = size;
    s_used += c;
    return p;
}

void* farrealloc(void* block, uint32_t size) {
    if (!block) return farmalloc(size);
    auto it = s_blocks.find(block);
    if (it == s_blocks.end()) return nullptr;
    uint32_t old_cost = cost(it->second);
    uint32_t c = cost(size);
    if (size < 0xFFFF0u && c > old_cost) note_need(s_used - old_cost + c);
    if (size >= 0xFFFF0u || (c > old_cost && c - old_cost > s_capacity - s_used)) return nullptr;
    void* p = std::realloc(block, size ? size : 1);
    if (!p) return nullptr;
    s_blocks.erase(it);
    s_blocks[p] = size;
    s_used = s_used - old_cost + c;
    return p;
}

void farfree(void* block) {
    if (!block) return;
    auto it = s_blocks.find(block);
    if (it == s_blocks.end()) return;  // not ours: ignored, as the run-time would corrupt nothing here
    s_used -= cost(it->second);
    s_blocks.erase(it);
    std::free(block);
}

uint32_t farcoreleft() { return s_capacity - s_used; }
void set_far_heap_capacity(uint32_t bytes) { s_capacity = bytes < s_used ? s_used : bytes; }
uint32_t far_heap_capacity() { return s_capacity; }
uint32_t far_heap_blocks() { return uint32_t(s_blocks.size()); }
const std::vector<uint32_t>& far_heap_peaks() { return s_peaks; }

}  // namespace pc
