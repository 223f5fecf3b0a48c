// The I/O port bus.
#pragma once
#include <cstdint>
#include <functional>

#include "pc/port_numbers.h"

namespace pc {

uint8_t inp(uint16_t port);
// Always inline: with the port a constant, all that is left of it at the call is
// the one register write.
[[gnu::always_inline]] inline void outp(uint16_t port, uint8_t value);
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

#include "pc/detail/ports.h"  // the body of outp
