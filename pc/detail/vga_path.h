// The CPU's path into EGA/VGA video memory: latches, data rotate, set/reset,
// logical function, bit mask and map mask, and the graphics controller and
// sequencer registers that feed it. Inline, because every byte a drawing routine
// reads or writes at segment A000h takes it, and the drawing routines write
// those registers for almost every byte. The rest of the adapter (attribute
// controller, DAC, mode set) is pc/vga.cpp.
#pragma once
#include <cstdint>
#include <cstring>

#include "pc/port_numbers.h"

namespace pc::detail {

// The four plane bytes of one address are one 32-bit word (plane p in bits
// 8p..8p+7), so every register becomes a 32-bit mask, computed when it is written.
// The planes are an object of their own: a store into them cannot change a
// register, so the compiler keeps the masks in registers across a row of stores.
extern uint32_t g_vga_planes[65536];

struct VgaPath {
    uint32_t latch;
    uint32_t set_reset;         // GC_SET_RESET, one byte per plane
    uint32_t enable_set_reset;  // GC_ENABLE_SET_RESET
    uint32_t compare;           // GC_COLOUR_COMPARE
    uint32_t dont_care;         // GC_COLOUR_DONT_CARE
    uint32_t bit_mask;          // GC_BIT_MASK, repeated in every plane
    uint32_t map_mask;          // SEQ_MAP_MASK
    uint32_t set_reset_bits;    // set_reset & enable_set_reset: what set/reset puts in
    uint32_t data_bits;         // ~enable_set_reset: the planes that take the CPU's byte
    uint8_t rotate;             // GC_ROTATE bits 0-2
    uint8_t function;           // GC_ROTATE bits 3-4: replace, AND, OR, XOR
    uint8_t read_map;           // GC_READ_MAP
    uint8_t write_mode;         // GC_MODE bits 0-1
    uint8_t read_mode;          // GC_MODE bit 3
    bool plain_write;           // write mode 0, no rotation, function replace
    uint8_t gc[9];              // graphics controller registers as written
    uint8_t gc_index;           // what the graphics controller's index port selects
    uint8_t seq[5];             // sequencer registers as written
    uint8_t seq_index;          // what the sequencer's index port selects
};
extern VgaPath g_vga_path;

constexpr uint32_t vga_spread(uint8_t b) { return uint32_t(b) * 0x01010101u; }
// Bit p of n becomes byte p of the word: FFh where set.
constexpr uint32_t vga_expand_nibble(uint8_t n) { return ((n & 0x0Fu) * 0x00204081u & 0x01010101u) * 0xFFu; }
constexpr uint8_t vga_ror(uint8_t v, unsigned n) {
    n &= 7;
    return n ? uint8_t((v >> n) | (v << (8 - n))) : v;
}

// The logical function with the latches, then the bit mask: masked-off bits are
// the latches unchanged.
inline uint32_t vga_combine(const VgaPath& v, uint32_t d, uint32_t mask) {
    switch (v.function) {
        case 1: d &= v.latch; break;
        case 2: d |= v.latch; break;
        case 3: d ^= v.latch; break;
        default: break;
    }
    return (d & mask) | (v.latch & ~mask);
}

// The four plane bytes a CPU write of `value` offers the planes: it depends on
// the registers and the latches only, not on the address. Write mode 0 without
// rotation or logical function is what the drawing routines use; the other
// settings take the general path, which only reads the registers: a call to it
// leaves the compiler what it holds of them.
[[gnu::pure]] uint32_t vga_write_word_general(const VgaPath& v, uint8_t value);
// Plain mode, with the latches and the bit mask as given.
[[gnu::always_inline]] inline uint32_t vga_write_word_plain(const VgaPath& v, uint8_t value, uint32_t latch,
                                                            uint32_t bit_mask) {
    uint32_t d = (vga_spread(value) & v.data_bits) | v.set_reset_bits;
    return (d & bit_mask) | (latch & ~bit_mask);
}
inline uint32_t vga_write_word(const VgaPath& v, uint8_t value) {
    if (!v.plain_write) return vga_write_word_general(v, value);
    return vga_write_word_plain(v, value, v.latch, v.bit_mask);
}

// The map mask picks the planes that take it.
inline void vga_store(const VgaPath& v, uint16_t off, uint32_t d) {
    uint32_t& cell = g_vga_planes[off];
    cell = (cell & ~v.map_mask) | (d & v.map_mask);
}

inline void vga_cpu_write(uint16_t off, uint8_t value) {
    VgaPath& v = g_vga_path;
    vga_store(v, off, vga_write_word(v, value));
}

// What a CPU read returns once the latches hold `latch`.
[[gnu::always_inline]] inline uint8_t vga_read_value(const VgaPath& v, uint32_t latch) {
    if (v.read_mode == 0) return uint8_t(latch >> (8 * v.read_map));
    // Colour compare: 1 where every plane that counts matches the compare colour.
    uint32_t t = (latch ^ v.compare) & v.dont_care;
    return uint8_t(~(t | (t >> 8) | (t >> 16) | (t >> 24)));
}

inline uint8_t vga_cpu_read(uint16_t off) {
    VgaPath& v = g_vga_path;
    v.latch = g_vga_planes[off];
    return vga_read_value(v, v.latch);
}

// Data port writes of the graphics controller (3CFh) and the sequencer (3C5h):
// the register selected by the index port, and the masks derived from it. The
// registers every drawing routine sets (set/reset, enable set/reset, bit mask)
// are handled here; the others in vga.cpp. The _at forms take the index the
// index register holds from a caller that knows it.
void vga_gc_register(uint8_t value);  // the other indexes, and those that do not exist
[[gnu::always_inline]] inline void vga_gc_data_at(uint8_t index, uint8_t value) {
    VgaPath& v = g_vga_path;
    if (index == GC_BIT_MASK) {  // constant indexes, so the compiler sees which field changes
        v.gc[GC_BIT_MASK] = value;
        v.bit_mask = vga_spread(value);
    } else if (index == GC_SET_RESET) {
        v.gc[GC_SET_RESET] = value;
        v.set_reset = vga_expand_nibble(value & 0x0F);
        v.set_reset_bits = v.set_reset & v.enable_set_reset;
    } else if (index == GC_ENABLE_SET_RESET) {
        v.gc[GC_ENABLE_SET_RESET] = value;
        v.enable_set_reset = vga_expand_nibble(value & 0x0F);
        v.set_reset_bits = v.set_reset & v.enable_set_reset;
        v.data_bits = ~v.enable_set_reset;
    } else {
        vga_gc_register(value);
    }
}

inline void vga_gc_data(uint8_t value) { vga_gc_data_at(g_vga_path.gc_index, value); }

[[gnu::always_inline]] inline void vga_seq_data_at(uint8_t index, uint8_t value) {
    VgaPath& v = g_vga_path;
    if (index >= sizeof v.seq) return;
    v.seq[index] = value;
    if (index == SEQ_MAP_MASK) v.map_mask = vga_expand_nibble(value & 0x0F);
}
inline void vga_seq_data(uint8_t value) { vga_seq_data_at(g_vga_path.seq_index, value); }

// A write to one of the four ports wired to the adapter (is_adapter_port).
[[gnu::always_inline]] inline void vga_port_write(uint16_t port, uint8_t value) {
    VgaPath& v = g_vga_path;
    switch (port) {
        case SEQ_INDEX: v.seq_index = value; return;
        case SEQ_DATA: vga_seq_data(value); return;
        case GC_INDEX: v.gc_index = value; return;
        default: vga_gc_data(value); return;
    }
}

// A block store (rep stosb) of count bytes from off. It reads nothing, so the
// registers and the latches stay as they are from the first byte to the last:
// every byte offers the planes the same word.
inline void vga_fill(uint16_t off, uint8_t value, uint16_t count) {
    VgaPath& v = g_vga_path;
    const uint32_t d = vga_write_word(v, value);
    if (v.map_mask == 0xFFFFFFFFu) {  // all planes
        uint32_t* cell = g_vga_planes + off;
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
        uint32_t& cell = g_vga_planes[uint16_t(off + i)];  // the window wraps at 64 KiB
        cell = (cell & keep) | put;
    }
}

}  // namespace pc::detail
