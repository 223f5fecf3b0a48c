// The CPU's path into EGA/VGA video memory: latches, data rotate, set/reset,
// logical function, bit mask and map mask. Inline, because every byte a drawing
// routine reads or writes at segment A000h takes it. The adapter (pc/vga.cpp)
// owns the registers and keeps the derived masks here up to date.
#pragma once
#include <cstdint>

namespace pc::detail {

// The four plane bytes of one address are one 32-bit word (plane p in bits
// 8p..8p+7), so every register becomes a 32-bit mask, computed when it is written.
struct VgaPath {
    uint32_t planes[65536];
    uint32_t latch;
    uint32_t set_reset;         // GC 00h, one byte per plane
    uint32_t enable_set_reset;  // GC 01h
    uint32_t compare;           // GC 02h
    uint32_t dont_care;         // GC 07h
    uint32_t bit_mask;          // GC 08h, repeated in every plane
    uint32_t map_mask;          // SEQ 02h
    uint8_t rotate;             // GC 03h bits 0-2
    uint8_t function;           // GC 03h bits 3-4: replace, AND, OR, XOR
    uint8_t read_map;           // GC 04h
    uint8_t write_mode;         // GC 05h bits 0-1
    uint8_t read_mode;          // GC 05h bit 3
};
extern VgaPath g_vga_path;

constexpr uint32_t vga_spread(uint8_t b) { return uint32_t(b) * 0x01010101u; }
constexpr uint32_t vga_expand_nibble(uint8_t n) {
    return ((n & 1) ? 0x000000FFu : 0u) | ((n & 2) ? 0x0000FF00u : 0u) | ((n & 4) ? 0x00FF0000u : 0u) |
           ((n & 8) ? 0xFF000000u : 0u);
}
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

inline void vga_cpu_write(uint16_t off, uint8_t value) {
    VgaPath& v = g_vga_path;
    uint32_t d;
    switch (v.write_mode) {
        case 0:
            d = vga_spread(vga_ror(value, v.rotate));
            d = (d & ~v.enable_set_reset) | (v.set_reset & v.enable_set_reset);
            d = vga_combine(v, d, v.bit_mask);
            break;
        case 1: d = v.latch; break;
        case 2: d = vga_combine(v, vga_expand_nibble(value & 0x0F), v.bit_mask); break;
        default: d = vga_combine(v, v.set_reset, v.bit_mask & vga_spread(vga_ror(value, v.rotate))); break;
    }
    uint32_t& cell = v.planes[off];
    cell = (cell & ~v.map_mask) | (d & v.map_mask);
}

inline uint8_t vga_cpu_read(uint16_t off) {
    VgaPath& v = g_vga_path;
    v.latch = v.planes[off];
    if (v.read_mode == 0) return uint8_t(v.latch >> (8 * v.read_map));
    // Colour compare: 1 where every plane that counts matches the compare colour.
    uint32_t t = (v.latch ^ v.compare) & v.dont_care;
    return uint8_t(~(t | (t >> 8) | (t >> 16) | (t >> 24)));
}

}  // namespace pc::detail
