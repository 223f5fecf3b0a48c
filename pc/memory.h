// 1 MiB of conventional memory addressed as segment:offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/vga_path.h"

namespace pc {

struct FarAddr {
    uint16_t seg = 0;
    uint16_t off = 0;
    bool operator==(const FarAddr&) const = default;
};

constexpr uint32_t MEMORY_SIZE = 0x100000;

constexpr uint32_t linear(uint16_t seg, uint16_t off) {
    return ((uint32_t(seg) << 4) + off) & (MEMORY_SIZE - 1);  // A20 off: wraps at 1 MiB
}
constexpr uint32_t linear(FarAddr a) { return linear(a.seg, a.off); }

// Segment A000h is the VGA window; reads and writes there go through the adapter.
constexpr bool is_video_window(uint32_t lin) { return (lin & 0xF0000) == 0xA0000; }

namespace detail {
extern uint8_t* g_memory;  // MEMORY_SIZE bytes, plus a 64 KiB tail so far_ptr spans never overrun
// The 4 KiB pages of it written since power-on, which clears only those: a run
// writes a few, and clearing all 1,088 KiB cost a boot more than the rest of it.
constexpr uint32_t MEMORY_PAGES = (MEMORY_SIZE + 0x10000) / 0x1000;
extern uint64_t g_written_pages[(MEMORY_PAGES + 63) / 64];
[[gnu::always_inline]] inline void note_written(uint32_t lin) {
    g_written_pages[lin >> 18] |= uint64_t(1) << ((lin >> 12) & 63);
}
// The pages of count bytes from lin (up to the end of the tail).
void note_written(uint32_t lin, uint32_t count);
// A host pointer for writing count bytes at seg:off of ordinary memory: the
// machine's own routines know how much they write, where far_ptr must count a
// whole span as written.
uint8_t* written_span(uint16_t seg, uint16_t off, uint32_t count);
}  // namespace detail

// Host pointer to ordinary memory. Not for segment A000h: video memory has no
// plain bytes to point at; use peekb/pokeb there. It serves until the next
// power-on, which clears what was written through it before.
uint8_t* far_ptr(uint16_t seg, uint16_t off);
inline uint8_t* far_ptr(FarAddr a) { return far_ptr(a.seg, a.off); }
// Host pointer to the count bytes (at least 1, at most 4 KiB) from seg:off when
// all of them are ordinary memory in one run, neither wrapping at the segment's
// or the megabyte's end nor reaching into the video window: there they read and
// write as peekb and pokeb would, so the span counts as written (power-on clears
// it). Null otherwise.
inline uint8_t* plain_span(uint16_t seg, uint16_t off, uint16_t count) {
    const uint32_t lin = linear(seg, off), last = lin + count - 1u;
    if (uint32_t(off) + count > 0x10000u || last >= MEMORY_SIZE) return nullptr;
    // Shorter than the window, a span cannot hold it whole: its ends tell.
    if (is_video_window(lin) || is_video_window(last)) return nullptr;
    detail::note_written(lin);  // no longer than a page: its ends' pages are all
    detail::note_written(last);
    return detail::g_memory + lin;
}

// Always inline, as outp is: the BIOS reads its data area and the vector table
// through these at every keyboard poll, and an out-of-line copy may be one built
// for the system's code with its sanitizers (the fuzz build builds the machine
// without them).
[[gnu::always_inline]] inline uint8_t peekb(uint16_t seg, uint16_t off) {
    uint32_t lin = linear(seg, off);
    if (is_video_window(lin)) return detail::vga_cpu_read(uint16_t(lin));
    return detail::g_memory[lin];
}
[[gnu::always_inline]] inline void pokeb(uint16_t seg, uint16_t off, uint8_t v) {
    uint32_t lin = linear(seg, off);
    if (is_video_window(lin)) {
        detail::vga_cpu_write(uint16_t(lin), v);
        return;
    }
    detail::note_written(lin);
    detail::g_memory[lin] = v;
}
[[gnu::always_inline]] inline uint16_t peekw(uint16_t seg, uint16_t off) {
    return uint16_t(peekb(seg, off) | (peekb(seg, uint16_t(off + 1)) << 8));
}
[[gnu::always_inline]] inline void pokew(uint16_t seg, uint16_t off, uint16_t v) {
    pokeb(seg, off, uint8_t(v));
    pokeb(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

// A block store into video memory (rep stosb): every byte passes the adapter logic.
// Inline, because the fills store rows of a byte or two as often as whole rows.
inline void fill_video(uint16_t off, uint8_t value, uint16_t count) {
    // A block store reads nothing, so the registers and the latches stay as they
    // are from the first byte to the last: every byte offers the planes the same word.
    detail::VgaPath& v = detail::g_vga_path;
    const uint32_t d = detail::vga_write_word(v, value);
    if (v.map_mask == 0xFFFFFFFFu) {  // all planes
        uint32_t* cell = detail::g_vga_planes + off;
        if (count == 1) {  // a fill one byte wide: every row of a text cell
            *cell = d;
            return;
        }
        if (uint32_t(off) + count <= 0x10000u) {  // no wrap: two plane addresses to a store
            const uint64_t dd = d * 0x0000000100000001ull;
            for (; count >= 2; count = uint16_t(count - 2), cell += 2) std::memcpy(cell, &dd, sizeof dd);
            if (count) *cell = d;
            return;
        }
    }
    const uint32_t keep = ~v.map_mask, put = d & v.map_mask;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t& cell = detail::g_vga_planes[uint16_t(off + i)];  // the window wraps at 64 KiB
        cell = (cell & keep) | put;
    }
}

// Paragraph-aligned memory for resident programs and buffers that interrupts reach
// by segment:offset. Returns the segment; throws MachineFault when none is left.
uint16_t alloc_paragraphs(uint16_t paragraphs, const char* owner);

// Well-known places.
constexpr uint16_t BIOS_DATA_SEG = 0x0040;
constexpr uint16_t BDA_SHIFT_FLAGS = 0x0017;
constexpr uint16_t BDA_KBD_HEAD = 0x001A;
constexpr uint16_t BDA_KBD_TAIL = 0x001C;
constexpr uint16_t BDA_KBD_BUFFER = 0x001E;  // 16 words
constexpr uint16_t BDA_VIDEO_MODE = 0x0049;
constexpr uint16_t BDA_CRT_BASE = 0x0063;
constexpr uint16_t BDA_KBD_START = 0x0080;
constexpr uint16_t BDA_KBD_END = 0x0082;
constexpr uint16_t VIDEO_SEG = 0xA000;

}  // namespace pc
