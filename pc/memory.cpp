#include "pc/memory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>

#include "pc/detail.h"
#include "pc/detail/memory.h"
#include "pc/machine.h"

namespace pc {

namespace detail {
// Static storage starts as zero pages the host maps only when they are touched:
// the first power-on needs no clearing, so a run touches only what it uses.
static uint8_t s_memory[MEMORY_PAGES * 0x1000];
uint8_t* g_memory = s_memory;
uint64_t g_written_pages[(MEMORY_PAGES + 63) / 64];

void note_pages(uint32_t lin, uint32_t count) {
    if (count == 0) return;
    const uint32_t last = std::min(lin + count - 1, MEMORY_PAGES * 0x1000 - 1) >> 12;
    for (uint32_t p = lin >> 12; p <= last; ++p) g_written_pages[p >> 6] |= uint64_t(1) << (p & 63);
}

uint8_t* written_span(uint16_t seg, uint16_t off, uint32_t count) {
    const uint32_t lin = linear(seg, off);
    if (is_video_window(lin)) throw MachineFault("far pointer into the video window");
    return written(lin, count);
}

// Resident programs and interrupt buffers are placed from here upward, below the
// video window.
static constexpr uint16_t FIRST_FREE_SEG = 0x1000;
static constexpr uint16_t LAST_FREE_SEG = 0x9FFF;
static uint16_t s_next_seg = FIRST_FREE_SEG;

void reset_memory() {
    for (size_t w = 0; w < std::size(g_written_pages); ++w) {
        for (uint64_t pages = g_written_pages[w]; pages; pages &= pages - 1)
            std::memset(s_memory + (w * 64 + size_t(std::countr_zero(pages))) * 0x1000, 0, 0x1000);
        g_written_pages[w] = 0;
    }
    s_next_seg = FIRST_FREE_SEG;
}
}  // namespace detail

// Nothing tells how much of its span a far pointer writes: all of it counts.
uint8_t* far_ptr(uint16_t seg, uint16_t off) { return detail::written_span(seg, off, 0x10000); }

uint16_t alloc_paragraphs(uint16_t paragraphs, const char* owner) {
    uint32_t next = uint32_t(detail::s_next_seg) + paragraphs;
    if (paragraphs == 0 || next > detail::LAST_FREE_SEG + 1u)
        throw MachineFault(std::string("conventional memory exhausted for ") + owner);
    uint16_t seg = detail::s_next_seg;
    detail::s_next_seg = uint16_t(next);
    std::memset(detail::written_span(seg, 0, uint32_t(paragraphs) * 16), 0, uint32_t(paragraphs) * 16);
    return seg;
}

}  // namespace pc
