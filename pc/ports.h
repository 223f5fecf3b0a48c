// The I/O port bus.
#pragma once
#include <cstdint>
#include <functional>

#include "pc/adapter_ports.h"
#include "pc/vga_path.h"

namespace pc {

namespace detail {
// The adapter's graphics controller and sequencer ports are wired straight to it
// while they are its own and nobody watches the bus: the drawing routines write
// them for almost every byte.
extern bool g_adapter_ports_direct;
void bus_outp(uint16_t port, uint8_t value);
}  // namespace detail

uint8_t inp(uint16_t port);
// Always inline: with the port a constant, all that is left of it at the call is
// the one register write.
[[gnu::always_inline]] inline void outp(uint16_t port, uint8_t value) {
    if (detail::g_adapter_ports_direct) {
        detail::VgaPath& v = detail::g_vga_path;
        switch (port) {
            case SEQ_INDEX: v.seq_index = value; return;
            case SEQ_DATA: detail::vga_seq_data(value); return;
            case GC_INDEX: v.gc_index = value; return;
            case GC_DATA: detail::vga_gc_data(value); return;
            default: break;
        }
    }
    detail::bus_outp(port, value);
}
inline void outpw(uint16_t port, uint16_t value) {  // out dx, ax: index then data
    outp(port, uint8_t(value));
    outp(uint16_t(port + 1), uint8_t(value >> 8));
}

using PortRead = uint8_t (*)(void* ctx, uint16_t port);
using PortWrite = void (*)(void* ctx, uint16_t port, uint8_t value);
// A device claims a port. Unclaimed ports read FFh and ignore writes.
void claim_port(uint16_t port, void* ctx, PortRead rd, PortWrite wr);
void release_port(uint16_t port);

// Tests watch the traffic: every access, with the value read or written.
struct PortAccess {
    uint16_t port;
    uint8_t value;
    bool write;
};
using PortWatch = std::function<void(const PortAccess&)>;
void set_port_watch(PortWatch w);

}  // namespace pc
