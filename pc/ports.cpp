#include "pc/ports.h"

#include <array>

#include "pc/detail.h"

namespace pc {

namespace {
struct PortSlot {
    void* ctx = nullptr;
    PortRead rd = nullptr;
    PortWrite wr = nullptr;
};
std::array<PortSlot, 65536> s_ports;
PortWatch s_watch;
}  // namespace

void detail::reset_ports() {
    s_ports.fill(PortSlot{});
    s_watch = nullptr;
}

uint8_t inp(uint16_t port) {
    const PortSlot& s = s_ports[port];
    uint8_t v = s.rd ? s.rd(s.ctx, port) : 0xFF;
    if (s_watch) s_watch(PortAccess{port, v, false});
    return v;
}

void outp(uint16_t port, uint8_t value) {
    if (s_watch) s_watch(PortAccess{port, value, true});
    const PortSlot& s = s_ports[port];
    if (s.wr) s.wr(s.ctx, port, value);
}

void claim_port(uint16_t port, void* ctx, PortRead rd, PortWrite wr) { s_ports[port] = PortSlot{ctx, rd, wr}; }
void release_port(uint16_t port) { s_ports[port] = PortSlot{}; }
void set_port_watch(PortWatch w) { s_watch = std::move(w); }

}  // namespace pc
