#include "pc/memory.h"

#include <cstring>
#include <string>

#include "pc/detail.h"
#include "pc/machine.h"

namespace pc {

namespace detail {
// Static storage starts as zero pages the host maps only when they are touched:
// the first power-on needs no clearing, so a run touches only what it uses.
static uint8_t s_memory[MEMORY_SIZE + 0x10000];
static bool s_memory_used = false;
uint8_t* g_memory = s_memory;

// Resident programs and interrupt buffers are placed from here upward, below the
// video window.
static constexpr uint16_t FIRST_FREE_SEG = 0x1000;
static constexpr uint16_t LAST_FREE_SEG = 0x9FFF;
static uint16_t s_next_seg = FIRST_FREE_SEG;

void reset_memory() {
    if (s_memory_used) std::memset(s_memory, 0, sizeof s_memory);
    s_memory_used = true;
    s_next_seg = FIRST_FREE_SEG;
}
}  // namespace detail

uint8_t* far_ptr(uint16_t seg, uint16_t off) {
    uint32_t lin = linear(seg, off);
    if (is_video_window(lin)) throw MachineFault("far pointer into the video window");
    return detail::g_memory + lin;
}

uint16_t alloc_paragraphs(uint16_t paragraphs, const char* owner) {
    uint32_t next = uint32_t(detail::s_next_seg) + paragraphs;
    if (paragraphs == 0 || next > detail::LAST_FREE_SEG + 1u)
        throw MachineFault(std::string("conventional memory exhausted for ") + owner);
    uint16_t seg = detail::s_next_seg;
    detail::s_next_seg = uint16_t(next);
    std::memset(detail::g_memory + linear(seg, 0), 0, uint32_t(paragraphs) * 16);
    return seg;
}

}  // namespace pc
