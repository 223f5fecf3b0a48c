#include "pc/ports.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "pc/detail.h"
#include "pc/detail/ports.h"

namespace pc {

namespace detail {
bool g_adapter_ports_direct = false;
}  // namespace detail

namespace {
// A machine claims a dozen or two ports: a short list, not a slot for each of 65,536.
struct PortSlot {
    uint16_t port = 0;
    void* ctx = nullptr;
    PortRead rd = nullptr;
    PortWrite wr = nullptr;
};
std::vector<PortSlot> s_ports;
// The slot (from 1; 0 for none) of each port below 400h, where every device of
// this machine sits: the keyboard interrupt alone reads or writes five ports a
// scan code, each a walk along the list.
constexpr uint16_t INDEXED_PORTS = 0x400;
std::array<uint8_t, INDEXED_PORTS> s_slot_of{};
PortWatch s_watch;
bool s_adapter_holds_ports = false;

using detail::ADAPTER_PORTS, detail::is_adapter_port;

void update_direct() { detail::g_adapter_ports_direct = s_adapter_holds_ports && !s_watch; }

const PortSlot* find_slot(uint16_t port) {
    if (port < INDEXED_PORTS) return s_slot_of[port] ? &s_ports[s_slot_of[port] - 1u] : nullptr;
    for (const PortSlot& s : s_ports)
        if (s.port == port) return &s;
    return nullptr;
}

void index_slots() {
    s_slot_of.fill(0);
    for (size_t i = 0; i < s_ports.size(); ++i)
        if (s_ports[i].port < INDEXED_PORTS) s_slot_of[s_ports[i].port] = uint8_t(i + 1);
}

void put_slot(const PortSlot& slot) {
    for (PortSlot& s : s_ports) {
        if (s.port == slot.port) {
            s = slot;
            return;
        }
    }
    if (s_ports.size() >= 255) throw std::length_error("more than 255 ports claimed");
    s_ports.push_back(slot);
    if (slot.port < INDEXED_PORTS) s_slot_of[slot.port] = uint8_t(s_ports.size());
}

// The adapter's own handler for the ports wired to it, taken when the bus is watched.
void adapter_write(void*, uint16_t port, uint8_t value) { detail::vga_port_write(port, value); }
}  // namespace

void detail::reset_ports() {
    s_ports.clear();
    s_slot_of.fill(0);
    s_watch = nullptr;
    s_adapter_holds_ports = false;
    update_direct();
}

void detail::claim_adapter_ports(PortRead rd) {
    for (uint16_t p : ADAPTER_PORTS) put_slot(PortSlot{p, nullptr, rd, adapter_write});
    s_adapter_holds_ports = true;
    update_direct();
}

uint8_t inp(uint16_t port) {
    const PortSlot* s = find_slot(port);
    uint8_t v = s && s->rd ? s->rd(s->ctx, port) : 0xFF;
    if (s_watch) s_watch(PortAccess{port, v, false});
    return v;
}

void detail::bus_outp(uint16_t port, uint8_t value) {
    if (s_watch) s_watch(PortAccess{port, value, true});
    const PortSlot* s = find_slot(port);
    if (s && s->wr) s->wr(s->ctx, port, value);
}

void claim_port(uint16_t port, void* ctx, PortRead rd, PortWrite wr) {
    put_slot(PortSlot{port, ctx, rd, wr});
    if (is_adapter_port(port)) {
        s_adapter_holds_ports = false;  // another device now answers there
        update_direct();
    }
}

void release_port(uint16_t port) {
    s_ports.erase(std::remove_if(s_ports.begin(), s_ports.end(), [port](const PortSlot& s) { return s.port == port; }),
                  s_ports.end());
    index_slots();
    if (is_adapter_port(port)) {
        s_adapter_holds_ports = false;
        update_direct();
    }
}

void set_port_watch(PortWatch w) {
    s_watch = std::move(w);
    update_direct();
}

}  // namespace pc
