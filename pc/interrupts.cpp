#include "pc/interrupts.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "pc/detail.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace pc {

namespace {
struct Native {
    NativeHandler fn;
    std::string name;
};
using Natives = std::unordered_map<uint32_t, Native>;
Natives s_natives;
// Nodes of the routines a power-on removed, for those registered after it: the
// same dozen come back at every power-on, and each node and name would cost a
// block of host memory again.
std::vector<Natives::node_type> s_spare_natives;
// The routines found last, by address: a program calls the same few interrupts
// (the keyboard, the glyph call) over and over, and a hash lookup costs a division.
// Nodes of the map stay where they are until it is cleared.
struct Found {
    uint32_t lin = 0xFFFFFFFFu;
    Native* native = nullptr;
    // The routine itself when it was given as a plain function (the BIOS's are):
    // called straight, not through the std::function around it.
    void (*plain)(Regs&) = nullptr;
};
std::array<Found, 8> s_found;
// The entry of the last hit: a poll loop asks for one address again and again.
// Clearing the entries at power-on clears it too, as its address matches no more.
const Found* s_last = &s_found[0];

const Found* find_native(uint32_t lin) {
    Found& f = s_found[(lin ^ (lin >> 3) ^ (lin >> 9)) & 7];
    if (f.lin != lin) {
        auto it = s_natives.find(lin);
        if (it == s_natives.end()) return nullptr;
        auto* const fn = it->second.fn.target<void (*)(Regs&)>();
        f = Found{lin, &it->second, fn ? *fn : nullptr};
    }
    s_last = &f;
    return &f;
}
std::unordered_map<uint16_t, uint16_t> s_next_offset;  // per segment
bool s_if = true;
uint8_t s_pending = 0;
uint8_t s_in_service = 0;
IntWatch s_watch;
FarAddr s_dummy_iret;

// The table lies in ordinary memory, never in the video window: vector n is read
// straight, at every interrupt, as one little-endian offset:segment pair.
[[gnu::always_inline]] inline FarAddr vector_at(uint8_t n) {
    static_assert(std::endian::native == std::endian::little, "the table's words are read as host words");
    uint32_t v;
    std::memcpy(&v, detail::g_memory + 4 * n, sizeof v);
    return FarAddr{uint16_t(v >> 16), uint16_t(v)};
}

uint8_t s_pic_mask = 0;

void deliver_pending() {
    while (s_if) {
        uint8_t ready = uint8_t(s_pending & ~s_pic_mask);
        if (!ready || s_in_service) return;  // one level is enough for this machine
        uint8_t line = 0;
        while (!(ready & (1u << line))) ++line;
        s_pending = uint8_t(s_pending & ~(1u << line));
        s_in_service = uint8_t(s_in_service | (1u << line));
        Regs r;
        int86(uint8_t(0x08 + line), r);
    }
}

// Inline in int86 and far_call: the keyboard poll and the glyph call pass here.
[[gnu::always_inline]] inline void run(FarAddr a, Regs& r) {
    const uint32_t lin = linear(a);
    const Found* found = s_last->lin == lin ? s_last : find_native(lin);
    if (!found) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "jump to %04X:%04X, where no code is", a.seg, a.off);
        throw MachineFault(msg);
    }
    // Like INT: flags pushed, IF cleared, IRET restores them.
    bool saved_if = s_if;
    s_if = false;
    // The entry may be reused by the calls the routine makes: nothing of it is read after.
    if (found->plain)
        found->plain(r);
    else
        found->native->fn(r);
    s_if = saved_if;
    if (s_if && s_pending) deliver_pending();  // nearly always nothing waits
}

uint8_t pic_read(void*, uint16_t port) { return port == PIC_MASK ? s_pic_mask : 0; }
void pic_write(void*, uint16_t port, uint8_t v) {
    if (port == PIC_MASK) {
        s_pic_mask = v;
    } else if (v == PIC_END_OF_INTERRUPT && s_in_service) {  // non-specific EOI: highest priority in service
        uint8_t line = 0;
        while (!(s_in_service & (1u << line))) ++line;
        s_in_service = uint8_t(s_in_service & ~(1u << line));
    }
    deliver_pending();  // a waiting request goes out as soon as it may
}

constexpr FarAddr DUMMY_IRET{detail::BIOS_SEG, 0xFF53};
// The vector table with every vector at that IRET, as stored (offset, segment; low bytes first).
constexpr std::array<uint8_t, 256 * 4> VECTORS_AT_IRET = [] {
    std::array<uint8_t, 256 * 4> t{};
    for (size_t n = 0; n < 256; ++n) {
        t[n * 4] = uint8_t(DUMMY_IRET.off);
        t[n * 4 + 1] = uint8_t(DUMMY_IRET.off >> 8);
        t[n * 4 + 2] = uint8_t(DUMMY_IRET.seg);
        t[n * 4 + 3] = uint8_t(DUMMY_IRET.seg >> 8);
    }
    return t;
}();
}  // namespace

void detail::reset_interrupts() {
    while (!s_natives.empty()) {
        s_spare_natives.push_back(s_natives.extract(s_natives.begin()));
        s_spare_natives.back().mapped().fn = nullptr;  // what the routine holds goes with it
    }
    s_found.fill(Found{});
    for (auto& [seg, next] : s_next_offset) next = 0;  // 0: from the segment's first place
    s_if = true;
    s_pending = 0;
    s_in_service = 0;
    s_pic_mask = 0;
    s_watch = nullptr;
    // Every vector starts at an IRET of the BIOS, as on a real machine.
    s_dummy_iret = register_native([](Regs&) {}, "iret", DUMMY_IRET);
    // In one span: a set_vector each would note the same page 1,024 times.
    std::memcpy(detail::written_span(0, 0, sizeof VECTORS_AT_IRET), VECTORS_AT_IRET.data(), sizeof VECTORS_AT_IRET);
    claim_port(PIC_COMMAND, nullptr, pic_read, pic_write);
    claim_port(PIC_MASK, nullptr, pic_read, pic_write);
}

FarAddr register_native(NativeHandler fn, std::string_view name, FarAddr at) {
    if (at.seg == 0) {
        uint16_t& next = s_next_offset[detail::BIOS_SEG];
        if (next == 0) next = 0xE000;
        at = FarAddr{detail::BIOS_SEG, next};
        next = uint16_t(next + 4);
    }
    uint32_t lin = linear(at);
    if (s_natives.count(lin)) throw MachineFault("two routines at one address: " + std::string(name));
    if (s_spare_natives.empty()) {
        s_natives.emplace(lin, Native{std::move(fn), std::string(name)});
    } else {
        Natives::node_type node = std::move(s_spare_natives.back());
        s_spare_natives.pop_back();
        node.key() = lin;
        node.mapped().fn = std::move(fn);
        node.mapped().name.assign(name);
        s_natives.insert(std::move(node));
    }
    if (!is_video_window(lin)) *detail::written_span(at.seg, at.off, 1) = 0xCF;  // IRET, so the byte there is code
    return at;
}

FarAddr get_vector(uint8_t n) { return vector_at(n); }

void set_vector(uint8_t n, FarAddr a) {
    pokew(0, uint16_t(n * 4), a.off);
    pokew(0, uint16_t(n * 4 + 2), a.seg);
}

uint16_t int86(uint8_t n, Regs& r) {
    if (s_watch) s_watch(n, r);
    run(vector_at(n), r);
    return r.ax;
}

void far_call(uint16_t seg, uint16_t off, Regs& r) { run(FarAddr{seg, off}, r); }

void disable() { s_if = false; }
void enable() {
    s_if = true;
    if (s_pending) deliver_pending();  // the keyboard BIOS enables at every poll; nearly always nothing waits
}
bool interrupts_enabled() { return s_if; }

void raise_irq(uint8_t line) {
    s_pending = uint8_t(s_pending | (1u << (line & 7)));
    deliver_pending();
}

std::string native_name(FarAddr a) {
    auto it = s_natives.find(linear(a));
    return it == s_natives.end() ? std::string() : it->second.name;
}

void set_int_watch(IntWatch w) { s_watch = std::move(w); }

}  // namespace pc
