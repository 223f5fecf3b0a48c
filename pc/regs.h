// Register set handed to software interrupts and far calls.
#pragma once
#include <cstdint>

namespace pc {

// Register values shared by caller and handler: a service takes it by reference, reads its
// arguments and leaves its answers in the same object.
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;

    // Byte halves, little-endian like the real registers.
    uint8_t& al() { return lo(ax); }
    // A reference into ax, not a copy: with ax = 1700h it reads 17h, and assigning to it leaves al
    // alone.
    uint8_t& ah() { return hi(ax); }
    uint8_t& bl() { return lo(bx); }
    uint8_t& bh() { return hi(bx); }
    uint8_t& cl() { return lo(cx); }
    uint8_t& ch() { return hi(cx); }
    uint8_t& dl() { return lo(dx); }
    uint8_t& dh() { return hi(dx); }

    bool carry() const { return (flags & FLAG_CF) != 0; }
    void set_carry(bool on) { flags = on ? uint16_t(flags | FLAG_CF) : uint16_t(flags & ~FLAG_CF); }
    bool zero() const { return (flags & FLAG_ZF) != 0; }
    // Other flags survive: 0041h with on false becomes 0001h, carry still set.
    void set_zero(bool on) { flags = on ? uint16_t(flags | FLAG_ZF) : uint16_t(flags & ~FLAG_ZF); }

    static constexpr uint16_t FLAG_CF = 0x0001;
    static constexpr uint16_t FLAG_ZF = 0x0040;
    static constexpr uint16_t FLAG_IF = 0x0200;

private:
    // Byte 0 is the low half only on a little-endian host; elsewhere lo and hi would trade places.
    static uint8_t& lo(uint16_t& r) { return reinterpret_cast<uint8_t*>(&r)[0]; }
    static uint8_t& hi(uint16_t& r) { return reinterpret_cast<uint8_t*>(&r)[1]; }
};

}  // namespace pc
