// Inside the port bus: the adapter's own ports wired straight to it, and the
// body of outp.
#pragma once
#include <cstdint>

#include "pc/detail/vga_path.h"
#include "pc/ports.h"

namespace pc {

namespace detail {
// The adapter's graphics controller and sequencer ports are wired straight to it
// while they are its own and nobody watches the bus: the drawing routines write
// them for almost every byte.
extern bool g_adapter_ports_direct;
void bus_outp(uint16_t port, uint8_t value);

inline constexpr uint16_t ADAPTER_PORTS[] = {SEQ_INDEX, SEQ_DATA, GC_INDEX, GC_DATA};
constexpr bool is_adapter_port(uint16_t port) {
    // Unrolled, so that with a constant port the test folds away in outp.
#pragma GCC unroll 4
    for (uint16_t p : ADAPTER_PORTS)
        if (port == p) return true;
    return false;
}
}  // namespace detail

inline void outp(uint16_t port, uint8_t value) {
    if (detail::g_adapter_ports_direct && detail::is_adapter_port(port)) {
        detail::vga_port_write(port, value);
        return;
    }
    detail::bus_outp(port, value);
}

}  // namespace pc
