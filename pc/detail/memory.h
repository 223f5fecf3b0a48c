// Inside the memory: its bytes, the pages written since power-on, and the bodies
// of the inline calls pc/memory.h offers. The system's code reaches none of it
// but through those calls.
#pragma once
#include <cstdint>

#include "pc/detail/vga_path.h"
#include "pc/memory.h"

namespace pc {

namespace detail {
extern uint8_t* g_memory;  // MEMORY_SIZE bytes, plus a 64 KiB tail so far_ptr spans never overrun
// The 4 KiB pages of it written since power-on, which clears only those: a run
// writes a few, and clearing all 1,088 KiB cost a boot more than the rest of it.
constexpr uint32_t MEMORY_PAGES = (MEMORY_SIZE + 0x10000) / 0x1000;
extern uint64_t g_written_pages[(MEMORY_PAGES + 63) / 64];
// Notes the pages of count bytes from lin, any count (up to the end of the tail).
void note_pages(uint32_t lin, uint32_t count);

// The one way into ordinary memory for writing: the count bytes from lin count
// as written from here on, and this is where they are. Every store of the
// machine and of the system, and every pointer handed out for writing, takes it.
[[gnu::always_inline]] inline uint8_t* written(uint32_t lin, uint32_t count) {
    if (count - 1u < 0x1000u) {  // 1 to 4,096 bytes lie in at most two pages: their ends tell
        g_written_pages[lin >> 18] |= uint64_t(1) << ((lin >> 12) & 63);
        if (count > 1) {
            const uint32_t last = lin + count - 1;
            g_written_pages[last >> 18] |= uint64_t(1) << ((last >> 12) & 63);
        }
    } else {
        note_pages(lin, count);
    }
    return g_memory + lin;
}

// written for the bytes from seg:off, which must not lie in the video window
// (MachineFault otherwise).
uint8_t* written_span(uint16_t seg, uint16_t off, uint32_t count);
}  // namespace detail

inline uint8_t* plain_span(uint16_t seg, uint16_t off, uint16_t count) {
    const uint32_t lin = linear(seg, off), last = lin + count - 1u;
    if (uint32_t(off) + count > 0x10000u || last >= MEMORY_SIZE) return nullptr;
    // Shorter than the window, a span cannot hold it whole: its ends tell.
    if (is_video_window(lin) || is_video_window(last)) return nullptr;
    return detail::written(lin, count);
}

inline uint8_t peekb(uint16_t seg, uint16_t off) {
    uint32_t lin = linear(seg, off);
    if (is_video_window(lin)) return detail::vga_cpu_read(uint16_t(lin));
    return detail::g_memory[lin];
}
inline void pokeb(uint16_t seg, uint16_t off, uint8_t v) {
    uint32_t lin = linear(seg, off);
    if (is_video_window(lin)) {
        detail::vga_cpu_write(uint16_t(lin), v);
        return;
    }
    *detail::written(lin, 1) = v;
}
inline uint16_t peekw(uint16_t seg, uint16_t off) {
    return uint16_t(peekb(seg, off) | (peekb(seg, uint16_t(off + 1)) << 8));
}
inline void pokew(uint16_t seg, uint16_t off, uint16_t v) {
    pokeb(seg, off, uint8_t(v));
    pokeb(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

inline void fill_video(uint16_t off, uint8_t value, uint16_t count) { detail::vga_fill(off, value, count); }

}  // namespace pc
