// 1 MiB of conventional memory addressed as segment:offset.
#pragma once
#include <cstdint>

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
inline uint8_t* plain_span(uint16_t seg, uint16_t off, uint16_t count);

// Always inline, as outp is: the BIOS reads its data area and the vector table
// through these at every keyboard poll, and an out-of-line copy may be one built
// for the system's code with its sanitizers (the fuzz build builds the machine
// without them).
[[gnu::always_inline]] inline uint8_t peekb(uint16_t seg, uint16_t off);
[[gnu::always_inline]] inline void pokeb(uint16_t seg, uint16_t off, uint8_t v);
[[gnu::always_inline]] inline uint16_t peekw(uint16_t seg, uint16_t off);
[[gnu::always_inline]] inline void pokew(uint16_t seg, uint16_t off, uint16_t v);

// A block store into video memory (rep stosb) of count bytes from A000:off:
// every byte passes the adapter logic. Inline, because the fills store rows of a
// byte or two as often as whole rows.
inline void fill_video(uint16_t off, uint8_t value, uint16_t count);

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

#include "pc/detail/memory.h"  // the bodies of the inline calls above
