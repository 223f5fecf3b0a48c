// The two adapters with_adapter hands a drawing routine.
#pragma once
#include <cstdint>

#include "pc/adapter.h"
#include "pc/detail/memory.h"
#include "pc/detail/ports.h"
#include "pc/detail/vga_path.h"

namespace pc {

namespace detail {

// Holds the index registers, the bit mask and the latches itself from one
// access to the next, and gives them to the adapter when the routine ends or
// before anything else could look at them. No write to the adapter's ports goes
// out to the bus, so the compiler sees which register each data write sets and
// keeps the rest of what it knows of the adapter in host registers instead of
// storing and reloading all of it around every byte.
class DirectAdapter {
public:
    DirectAdapter() { take(); }
    ~DirectAdapter() { give_back(); }
    DirectAdapter(const DirectAdapter&) = delete;
    DirectAdapter& operator=(const DirectAdapter&) = delete;

    [[gnu::always_inline]] void outp(uint16_t port, uint8_t value) {
        VgaPath& v = g_vga_path;
        switch (port) {
            case SEQ_INDEX: v.seq_index = seq_index_ = value; return;
            case SEQ_DATA: vga_seq_data_at(seq_index_, value); return;
            case GC_INDEX: v.gc_index = gc_index_ = value; return;
            case GC_DATA:
                if (gc_index_ == GC_BIT_MASK)
                    bit_mask_ = vga_spread(value);
                else
                    vga_gc_data_at(gc_index_, value);  // a register none of those held here depends on
                return;
            default:
                give_back();
                bus_outp(port, value);
                take();  // as the device left them
                return;
        }
    }

    [[gnu::always_inline]] uint8_t peekb(uint16_t seg, uint16_t off) {
        const uint32_t lin = linear(seg, off);
        if (!is_video_window(lin)) return g_memory[lin];
        latch_ = g_vga_planes[uint16_t(lin)];
        return vga_read_value(g_vga_path, latch_);
    }

    [[gnu::always_inline]] void pokeb(uint16_t seg, uint16_t off, uint8_t value) {
        const uint32_t lin = linear(seg, off);
        if (!is_video_window(lin)) {
            *written(lin, 1) = value;
            return;
        }
        const VgaPath& v = g_vga_path;
        uint32_t d;
        if (v.plain_write) {
            d = vga_write_word_plain(v, value, latch_, bit_mask_);
        } else {
            give_back();
            d = vga_write_word_general(v, value);
        }
        vga_store(v, uint16_t(lin), d);
    }

private:
    void take() {
        const VgaPath& v = g_vga_path;
        seq_index_ = v.seq_index;
        gc_index_ = v.gc_index;
        bit_mask_ = v.bit_mask;
        latch_ = v.latch;
    }
    void give_back() const {
        VgaPath& v = g_vga_path;
        v.gc[GC_BIT_MASK] = uint8_t(bit_mask_);  // the register as written: the mask is it repeated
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

}  // namespace detail

template <typename Draw>
inline void with_adapter(Draw&& draw) {
    if (detail::g_adapter_ports_direct) {
        detail::DirectAdapter vga;
        draw(vga);
    } else {
        detail::AdapterOnBus vga;
        draw(vga);
    }
}

}  // namespace pc
