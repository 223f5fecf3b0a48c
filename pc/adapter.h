// Port writes and video memory accesses of a drawing routine that sets an
// adapter register for almost every byte it writes.
#pragma once
#include <cstdint>

#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga_path.h"

namespace pc {

// with_adapter(draw) makes such a routine in two copies and runs one of them:
// draw(vga) with vga a DirectAdapter while the adapter's ports are wired
// straight to it (their own, nobody watching the bus), else an AdapterOnBus.
// Either offers outp, peekb and pokeb, each doing what pc::outp, peekb and pokeb
// do; while the routine runs it reaches ports and memory through vga alone. The
// wiring stays as it is meanwhile: only claiming a port or watching the bus
// changes it.
//
// DirectAdapter holds the index registers, the bit mask and the latches itself
// from one access to the next, and gives them to the adapter when the routine
// ends or before anything else could look at them. No write to the adapter's
// ports goes out to the bus, so the compiler sees which register each data
// write sets and keeps the rest of what it knows of the adapter in host
// registers instead of storing and reloading all of it around every byte.
class DirectAdapter {
public:
    DirectAdapter() { take(); }
    ~DirectAdapter() { give_back(); }
    DirectAdapter(const DirectAdapter&) = delete;
    DirectAdapter& operator=(const DirectAdapter&) = delete;

    [[gnu::always_inline]] void outp(uint16_t port, uint8_t value) {
        detail::VgaPath& v = detail::g_vga_path;
        switch (port) {
            case 0x3C4: v.seq_index = seq_index_ = value; return;
            case 0x3C5: detail::vga_seq_data_at(seq_index_, value); return;
            case 0x3CE: v.gc_index = gc_index_ = value; return;
            case 0x3CF:
                if (gc_index_ == 0x08)
                    bit_mask_ = detail::vga_spread(value);
                else
                    detail::vga_gc_data_at(gc_index_, value);  // a register none of those held here depends on
                return;
            default:
                give_back();
                detail::bus_outp(port, value);
                take();  // as the device left them
                return;
        }
    }

    [[gnu::always_inline]] uint8_t peekb(uint16_t seg, uint16_t off) {
        const uint32_t lin = linear(seg, off);
        if (!is_video_window(lin)) return detail::g_memory[lin];
        latch_ = detail::g_vga_planes[uint16_t(lin)];
        return detail::vga_read_value(detail::g_vga_path, latch_);
    }

    [[gnu::always_inline]] void pokeb(uint16_t seg, uint16_t off, uint8_t value) {
        const uint32_t lin = linear(seg, off);
        if (!is_video_window(lin)) {
            detail::note_written(lin);
            detail::g_memory[lin] = value;
            return;
        }
        const detail::VgaPath& v = detail::g_vga_path;
        uint32_t d;
        if (v.plain_write) {
            d = detail::vga_write_word_plain(v, value, latch_, bit_mask_);
        } else {
            give_back();
            d = detail::vga_write_word_general(v, value);
        }
        detail::vga_store(v, uint16_t(lin), d);
    }

private:
    void take() {
        const detail::VgaPath& v = detail::g_vga_path;
        seq_index_ = v.seq_index;
        gc_index_ = v.gc_index;
        bit_mask_ = v.bit_mask;
        latch_ = v.latch;
    }
    void give_back() const {
        detail::VgaPath& v = detail::g_vga_path;
        v.gc[0x08] = uint8_t(bit_mask_);  // the register as written: the mask is it repeated
        v.bit_mask = bit_mask_;
        v.latch = latch_;
    }

    uint32_t bit_mask_, latch_;
    uint8_t seq_index_, gc_index_;
};

struct AdapterOnBus {
    [[gnu::always_inline]] static void outp(uint16_t port, uint8_t value) { pc::outp(port, value); }
    [[gnu::always_inline]] static uint8_t peekb(uint16_t seg, uint16_t off) { return pc::peekb(seg, off); }
    [[gnu::always_inline]] static void pokeb(uint16_t seg, uint16_t off, uint8_t value) { pc::pokeb(seg, off, value); }
};

template <typename Draw>
[[gnu::always_inline]] inline void with_adapter(Draw&& draw) {
    if (detail::g_adapter_ports_direct) {
        DirectAdapter vga;
        draw(vga);
    } else {
        AdapterOnBus vga;
        draw(vga);
    }
}

}  // namespace pc
