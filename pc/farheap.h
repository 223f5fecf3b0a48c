// The run-time library's far heap, with the fixed capacity of the machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

void* farmalloc(uint32_t size);
void* farrealloc(void* block, uint32_t size);
void farfree(void* block);
// Bytes still free (what farcoreleft would say).
uint32_t farcoreleft();
// Tests: capacity in bytes; every block costs its size rounded up to 16 plus 16.
void set_far_heap_capacity(uint32_t bytes);
uint32_t far_heap_capacity();
uint32_t far_heap_blocks();
// Every allocation or growth that took the heap beyond all before it, as the
// capacity it needed: with a capacity one byte below the k-th value, that
// request is the first to fail (a fault test steps through them).
const std::vector<uint32_t>& far_heap_peaks();

}  // namespace pc
