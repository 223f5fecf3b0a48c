// The core of the emulated PC: vector table, interrupt flag and controller,
// memory, port bus and far heap.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/vga.h"

namespace {

class Core : public ::testing::Test {
protected:
    void SetUp() override { pc::reset_machine(); }
};

TEST_F(Core, VectorsAreFourBytesAtZeroAndReachTheirHandler) {
    int calls = 0;
    pc::FarAddr a = pc::register_native([&](pc::Regs& r) { ++calls, r.ax = uint16_t(r.bx + 1); }, "test handler",
                                        pc::FarAddr{0x2000, 0x0010});
    pc::set_vector(0x60, a);
    EXPECT_EQ(pc::peekw(0, 0x60 * 4), 0x0010);
    EXPECT_EQ(pc::peekw(0, 0x60 * 4 + 2), 0x2000);
    pc::Regs r;
    r.bx = 41;
    EXPECT_EQ(pc::int86(0x60, r), 42);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pc::native_name(a), "test handler");

    // Written directly, as the keyboard guard does.
    pc::FarAddr b = pc::register_native([&](pc::Regs& q) { q.ax = 7; }, "second");
    pc::pokew(0, 0x61 * 4, b.off);
    pc::pokew(0, 0x61 * 4 + 2, b.seg);
    EXPECT_EQ(pc::int86(0x61, r), 7);
}

TEST_F(Core, NativeRoutinesGetAddressesOfTheirOwn) {
    pc::FarAddr a = pc::register_native([](pc::Regs&) {}, "a");
    pc::FarAddr b = pc::register_native([](pc::Regs&) {}, "b");
    EXPECT_NE(pc::linear(a), pc::linear(b));
    EXPECT_EQ(*pc::far_ptr(a), 0xCF);  // an IRET stands where the routine lives
    EXPECT_THROW(pc::register_native([](pc::Regs&) {}, "clash", a), pc::MachineFault);
    // The same place reached through another segment:offset is the same routine.
    EXPECT_THROW(pc::register_native([](pc::Regs&) {}, "alias", pc::FarAddr{uint16_t(a.seg + 1), uint16_t(a.off - 16)}),
                 pc::MachineFault);
}

TEST_F(Core, DosFunctionsSetAndGetVectors) {
    pc::FarAddr h = pc::register_native([](pc::Regs& r) { r.cx = 0xBEEF; }, "hook");
    pc::Regs r;
    r.ax = 0x2566;
    r.ds = h.seg;
    r.dx = h.off;
    pc::int86(0x21, r);
    EXPECT_EQ(pc::get_vector(0x66), h);

    pc::Regs q;
    q.ax = 0x3566;
    pc::int86(0x21, q);
    EXPECT_EQ(q.es, h.seg);
    EXPECT_EQ(q.bx, h.off);
    pc::int86(0x66, q);
    EXPECT_EQ(q.cx, 0xBEEF);
}

TEST_F(Core, AHandlerChainsToTheVectorItReplaced) {
    std::string order;
    pc::FarAddr first = pc::register_native([&](pc::Regs&) { order += "old "; }, "old");
    pc::set_vector(0x1C, first);
    static pc::FarAddr s_saved;
    s_saved = pc::get_vector(0x1C);
    pc::FarAddr hook = pc::register_native(
        [&](pc::Regs& r) {
            order += "new ";
            pc::far_call(s_saved, r);
        },
        "new");
    pc::set_vector(0x1C, hook);
    pc::Regs r;
    pc::int86(0x1C, r);
    EXPECT_EQ(order, "new old ");
    pc::set_vector(0x1C, s_saved);  // put back
    order.clear();
    pc::int86(0x1C, r);
    EXPECT_EQ(order, "old ");
}

// A routine given as a plain function, as the BIOS gives its own.
int s_plain_hook_calls = 0;
void plain_hook(pc::Regs& r) {
    ++s_plain_hook_calls;
    r.cx = 0x1111;
}

// The keyboard is polled in a loop, and a program may change its vector between
// any two polls: every call goes where the vector points at that moment.
TEST_F(Core, EachPollGoesWhereTheVectorPointsThen) {
    const pc::FarAddr bios = pc::get_vector(0x16);
    int lambda_calls = 0;
    const pc::FarAddr plain = pc::register_native(plain_hook, "plain hook", pc::FarAddr{0x2000, 0x0100});
    const pc::FarAddr lambda = pc::register_native(
        [&](pc::Regs& r) {
            ++lambda_calls;
            r.cx = 0x2222;
        },
        "lambda hook", pc::FarAddr{0x2000, 0x0104});
    s_plain_hook_calls = 0;
    struct Step {
        pc::FarAddr vector;
        bool written_directly;  // as the keyboard guard does, not through set_vector
        uint16_t cx;            // what the routine reached leaves in CX
    };
    const Step steps[] = {
        {bios, false, 0},           {plain, false, 0x1111}, {plain, false, 0x1111}, {lambda, false, 0x2222},
        {plain, true, 0x1111},      {bios, true, 0},        {lambda, true, 0x2222}, {bios, false, 0},
        {lambda, false, 0x2222},    {lambda, false, 0x2222},
    };
    int plain_expected = 0, lambda_expected = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        if (s.written_directly) {
            pc::pokew(0, 0x16 * 4, s.vector.off);
            pc::pokew(0, 0x16 * 4 + 2, s.vector.seg);
        } else {
            pc::set_vector(0x16, s.vector);
        }
        pc::Regs r;
        r.ah() = 0x01;
        pc::int86(0x16, r);
        plain_expected += s.vector == plain;
        lambda_expected += s.vector == lambda;
        EXPECT_EQ(r.cx, s.cx) << "poll " << i;
        EXPECT_EQ(s_plain_hook_calls, plain_expected) << "poll " << i;
        EXPECT_EQ(lambda_calls, lambda_expected) << "poll " << i;
        if (s.vector == bios) {
            EXPECT_TRUE(r.zero()) << "poll " << i << ": the BIOS finds no key";
        }
    }
}

// A routine placed anew at an address after a power-on is the one a call there
// reaches, not the one that stood there before.
TEST_F(Core, APowerOnForgetsTheRoutinesFoundBefore) {
    const pc::FarAddr at{0x2000, 0x0200};
    pc::set_vector(0x60, pc::register_native(plain_hook, "before", at));
    pc::Regs r;
    pc::int86(0x60, r);
    EXPECT_EQ(r.cx, 0x1111);
    pc::reset_machine();
    pc::set_vector(0x60, pc::register_native([](pc::Regs& q) { q.cx = 0x3333; }, "after", at));
    pc::Regs q;
    pc::int86(0x60, q);
    EXPECT_EQ(q.cx, 0x3333);
    pc::reset_machine();
    pc::Regs none;
    EXPECT_THROW(pc::far_call(at, none), pc::MachineFault) << "nothing stands there after a power-on";
}

TEST_F(Core, AVectorToNoCodeIsAMachineFault) {
    pc::set_vector(0x70, pc::FarAddr{0x3000, 0x1234});
    pc::Regs r;
    EXPECT_THROW(pc::int86(0x70, r), pc::MachineFault);
}

TEST_F(Core, PowerOnRemovesEveryRoutineRegisteredBefore) {
    auto held = std::make_shared<int>(0);  // what a routine's closure holds
    const pc::FarAddr at{0x3000, 0x0040};
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const pc::FarAddr a = pc::register_native([held](pc::Regs& r) { r.ax = uint16_t(*held); }, "mine", at);
        const pc::FarAddr b = pc::register_native([](pc::Regs&) {}, "mine too");
        EXPECT_EQ(held.use_count(), 2);
        const uint32_t before = pc::power_ons();
        pc::reset_machine();
        EXPECT_EQ(pc::power_ons(), before + 1) << "a routine's owner tells by the count that it is gone";
        EXPECT_EQ(held.use_count(), 1);  // the closure went with its routine
        EXPECT_EQ(pc::native_name(a), "");
        EXPECT_EQ(pc::native_name(b), "");
        pc::Regs r;
        EXPECT_THROW(pc::far_call(a.seg, a.off, r), pc::MachineFault);
        EXPECT_THROW(pc::far_call(b.seg, b.off, r), pc::MachineFault);
        // The routines of the power-on itself are there, each under its own name.
        EXPECT_EQ(pc::native_name(pc::get_vector(0x21)), "dos");
        EXPECT_EQ(pc::native_name(pc::get_vector(0x16)), "keyboard bios");
        // The next one without an address of its own gets the first free one again.
        EXPECT_EQ(pc::linear(pc::register_native([](pc::Regs&) {}, "probe")), pc::linear(b)) << "run " << run;
        pc::reset_machine();
    }
}

// IRQ 0 handler that counts and may send the end of interrupt.
struct Irq {
    int calls = 0;
    bool send_eoi = true;
    bool if_inside = true;
};

TEST_F(Core, IrqWaitsWhileInterruptsAreDisabled) {
    static Irq s_irq;
    s_irq = Irq{};
    pc::set_vector(0x08, pc::register_native(
                             [](pc::Regs&) {
                                 ++s_irq.calls;
                                 s_irq.if_inside = pc::interrupts_enabled();
                                 if (s_irq.send_eoi) pc::outp(0x20, 0x20);
                             },
                             "timer"));
    pc::disable();
    pc::raise_irq(0);
    EXPECT_EQ(s_irq.calls, 0);
    pc::enable();
    EXPECT_EQ(s_irq.calls, 1);
    EXPECT_FALSE(s_irq.if_inside);  // handlers run with interrupts off
    EXPECT_TRUE(pc::interrupts_enabled());
    pc::raise_irq(0);
    EXPECT_EQ(s_irq.calls, 2);
}

TEST_F(Core, IrqStaysInServiceUntilEndOfInterrupt) {
    static Irq s_irq;
    s_irq = Irq{};
    s_irq.send_eoi = false;
    pc::set_vector(0x09, pc::register_native([](pc::Regs&) { ++s_irq.calls; }, "keyboard"));
    pc::raise_irq(1);
    EXPECT_EQ(s_irq.calls, 1);
    pc::raise_irq(1);
    EXPECT_EQ(s_irq.calls, 1);  // still in service: the second one waits
    pc::outp(0x20, 0x20);
    EXPECT_EQ(s_irq.calls, 2);  // delivered as soon as the controller is free
    pc::outp(0x20, 0x20);
    pc::raise_irq(1);
    EXPECT_EQ(s_irq.calls, 3);
}

TEST_F(Core, MemoryIsSegmentOffsetAndWrapsAtOneMegabyte) {
    pc::pokeb(0x1234, 0x0010, 0xAB);
    EXPECT_EQ(pc::peekb(0x1235, 0x0000), 0xAB);
    EXPECT_EQ(pc::far_ptr(0x1234, 0x0010), pc::far_ptr(0x1235, 0x0000));
    pc::pokew(0x2000, 0x0000, 0x1234);
    EXPECT_EQ(pc::peekb(0x2000, 0), 0x34);  // little-endian
    EXPECT_EQ(pc::peekb(0x2000, 1), 0x12);
    // A word at offset FFFFh takes its high byte from offset 0 of the same segment.
    pc::pokew(0x3000, 0xFFFF, 0xBEEF);
    EXPECT_EQ(pc::peekb(0x3000, 0xFFFF), 0xEF);
    EXPECT_EQ(pc::peekb(0x3000, 0x0000), 0xBE);
    // FFFF:0010 is linear 100000h, which wraps to 0 without A20.
    EXPECT_EQ(pc::far_ptr(0xFFFF, 0x0010), pc::far_ptr(0, 0));
    pc::pokeb(0xFFFF, 0x0013, 0x5C);
    EXPECT_EQ(pc::peekb(0, 3), 0x5C);
    // A pointer near the top may be used for a whole 64 KiB span without overrun.
    uint8_t* top = pc::far_ptr(0xF000, 0xFFF0);
    std::memset(top, 0x11, 0x100);
    EXPECT_THROW(pc::far_ptr(0xA000, 0x0100), pc::MachineFault);
}

TEST_F(Core, PlainSpansStopAtEveryWrapAndAtTheVideoWindow) {
    struct Case {
        uint16_t seg, off, count;
        bool plain;
    } cases[] = {
        {0x2000, 0x0100, 32, true},  {0x2000, 0xFFE0, 32, true},   // up to the segment's last byte
        {0x2000, 0xFFE1, 32, false},                               // the offset would wrap
        {0x9FFF, 0x0000, 16, true},  {0x9FFF, 0x0001, 16, false},  // the last byte at A0000h
        {0xA000, 0x0100, 1, false},  {0xAFFF, 0x000F, 1, false},   // inside the window
        {0xAFFF, 0x0010, 16, true},  {0xB000, 0x0000, 32, true},   // just past it
        {0xFFFF, 0x0000, 16, true},  {0xFFFF, 0x0001, 16, false},  // the megabyte would wrap
        {0xFFFF, 0x0010, 1, true},                                 // wrapped already: linear 0
    };
    for (const Case& c : cases) {
        uint8_t* p = pc::plain_span(c.seg, c.off, c.count);
        if (!c.plain) {
            EXPECT_EQ(p, nullptr) << std::hex << c.seg << ":" << c.off << " + " << c.count;
            continue;
        }
        EXPECT_EQ(p, pc::far_ptr(c.seg, c.off)) << std::hex << c.seg << ":" << c.off << " + " << c.count;
    }
}

TEST_F(Core, PowerOnClearsConventionalMemory) {
    // Low memory, the top of the first megabyte and the tail far pointers may reach.
    for (int run = 0; run < 2; ++run) {
        pc::pokeb(0x1234, 0x0010, 0xAB);
        pc::pokeb(0x9FFF, 0x000F, 0xCD);
        std::memset(pc::far_ptr(0xF000, 0xFFF0), 0x11, 0x100);
        pc::reset_machine();
        EXPECT_EQ(pc::peekb(0x1234, 0x0010), 0);
        EXPECT_EQ(pc::peekb(0x9FFF, 0x000F), 0);
        EXPECT_EQ(pc::far_ptr(0xF000, 0xFFF0)[0xFF], 0);
    }
}

// Every byte of ordinary memory, the tail a far pointer near the top reaches included.
std::vector<uint8_t> memory_image() {
    std::vector<uint8_t> m;
    for (uint32_t lin = 0; lin < pc::MEMORY_SIZE; ++lin)
        if (!pc::is_video_window(lin)) m.push_back(pc::peekb(uint16_t(lin >> 4), uint16_t(lin & 15)));
    // Read as it is: a far pointer would count its span as written.
    const uint8_t* tail = pc::detail::g_memory + pc::MEMORY_SIZE;
    m.insert(m.end(), tail, tail + 0x10000);
    return m;
}

TEST_F(Core, PowerOnLeavesMemoryAsOverZeroedMemory) {
    // What power-on leaves when every byte was written before it.
    for (uint32_t seg = 0; seg < 0x10000; seg += 0x1000)
        if (seg != 0xA000) std::memset(pc::far_ptr(uint16_t(seg), 0), 0x5A, 0x10000);
    pc::reset_machine();
    const std::vector<uint8_t> fresh = memory_image();

    // Then a write by one route at a time, each followed by a power-on.
    const std::pair<const char*, std::function<void()>> routes[] = {
        {"bytes", [] {
             for (uint32_t lin = 0; lin < pc::MEMORY_SIZE; lin += 0x1000 - 3)
                 if (!pc::is_video_window(lin)) pc::pokeb(uint16_t(lin >> 4), uint16_t(lin & 15), 0xA5);
         }},
        {"a word across a segment's end", [] { pc::pokew(0x3000, 0xFFFF, 0xBEEF); }},
        {"the adapter's byte path", [] { pc::with_adapter([](auto& vga) { vga.pokeb(0x7000, 0x0123, 0x42); }); }},
        {"a routine's IRET", [] { pc::register_native([](pc::Regs&) {}, "test routine", pc::FarAddr{0x8000, 0x0040}); }},
        {"a far pointer", [] { pc::far_ptr(0x6000, 0x0100)[0xFF20] = 0x77; }},
        {"a far pointer into the tail", [] { std::memset(pc::far_ptr(0xF000, 0xFFF0), 0x11, 0x200); }},
        {"a plain span across two pages", [] { std::memset(pc::plain_span(0x5000, 0x0FF0, 32), 0x66, 32); }},
    };
    for (const auto& [route, write] : routes) {
        write();
        pc::reset_machine();
        EXPECT_TRUE(memory_image() == fresh) << route << ": a byte written before the power-on outlived it";
    }
}

TEST_F(Core, PowerOnPointsEveryVectorAtCode) {
    // Whatever the table held before: the vectors the BIOS and DOS take lead to
    // their routines, all the others to the one IRET of the BIOS.
    std::memset(pc::far_ptr(0, 0), 0x5A, 256 * 4);
    pc::reset_machine();
    int at_iret = 0;
    for (int n = 0; n < 256; ++n) {
        const pc::FarAddr v = pc::get_vector(uint8_t(n));
        EXPECT_NE(pc::native_name(v), "") << "vector " << n;
        if (v.seg == 0xF000 && v.off == 0xFF53) ++at_iret;
    }
    EXPECT_EQ(pc::native_name(pc::FarAddr{0xF000, 0xFF53}), "iret");
    EXPECT_GT(at_iret, 200);
}

TEST_F(Core, VideoWindowGoesThroughTheAdapter) {
    pc::pokeb(0xA000, 0x0100, 0x81);  // mode 12h at rest: all four planes
    for (int p = 0; p < 4; ++p) EXPECT_EQ(pc::plane_byte(p, 0x0100), 0x81);
    pc::pokeb(0x9FFF, 0x0110, 0x3C);  // the same window from another segment
    EXPECT_EQ(pc::plane_byte(0, 0x0100), 0x3C);
    EXPECT_EQ(pc::peekb(0xA010, 0x0000), 0x3C);
}

TEST_F(Core, ResidentMemoryIsHandedOutInParagraphs) {
    uint16_t a = pc::alloc_paragraphs(2, "first");
    uint16_t b = pc::alloc_paragraphs(1, "second");
    EXPECT_EQ(b, a + 2);
    EXPECT_THROW(pc::alloc_paragraphs(0xF000, "too much"), pc::MachineFault);
}

TEST_F(Core, PortWatchSeesEveryAccessAndUnclaimedPortsReadFF) {
    std::vector<pc::PortAccess> seen;
    pc::set_port_watch([&](const pc::PortAccess& a) { seen.push_back(a); });
    static uint8_t s_latch = 0;
    pc::claim_port(
        0x300, nullptr, [](void*, uint16_t) { return uint8_t(s_latch + 1); },
        [](void*, uint16_t, uint8_t v) { s_latch = v; });
    pc::outp(0x300, 0x41);
    EXPECT_EQ(pc::inp(0x300), 0x42);
    EXPECT_EQ(pc::inp(0x301), 0xFF);
    pc::outpw(0x300, 0x0755);
    pc::set_port_watch(nullptr);
    pc::inp(0x300);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen[0].write);
    EXPECT_EQ(seen[0].port, 0x300);
    EXPECT_EQ(seen[0].value, 0x41);
    EXPECT_FALSE(seen[1].write);
    EXPECT_EQ(seen[1].value, 0x42);
    EXPECT_EQ(seen[2].port, 0x301);
    EXPECT_EQ(seen[2].value, 0xFF);
    EXPECT_EQ(seen[3].value, 0x55);  // index first, then data
    EXPECT_EQ(seen[4].port, 0x301);
    EXPECT_EQ(seen[4].value, 0x07);
    pc::release_port(0x300);
    EXPECT_EQ(pc::inp(0x300), 0xFF);
}

TEST_F(Core, ReleasingAPortLeavesTheOthersAnswering) {
    // Each answers with the low byte of its number plus one; the last is above 3FFh.
    const uint16_t ports[] = {0x300, 0x310, 0x2F8, 0x1234};
    for (uint16_t p : ports)
        pc::claim_port(p, nullptr, [](void*, uint16_t port) { return uint8_t(port + 1); }, nullptr);
    for (uint16_t gone : ports) {
        pc::release_port(gone);
        EXPECT_EQ(pc::inp(gone), 0xFF) << std::hex << gone;
        bool after = false;
        for (uint16_t p : ports) {
            if (after) {
                EXPECT_EQ(pc::inp(p), uint8_t(p + 1)) << std::hex << p << " after releasing " << gone;
            }
            after = after || p == gone;
        }
    }
}

TEST(FarHeap, ExhaustionIsRealAndFreeingGivesItBack) {
    pc::reset_machine(pc::MachineConfig{.far_heap_bytes = 1024});
    EXPECT_EQ(pc::farcoreleft(), 1024u);
    std::vector<void*> blocks;
    while (void* p = pc::farmalloc(100)) blocks.push_back(p);  // 112 + 16 each
    EXPECT_EQ(blocks.size(), 8u);
    EXPECT_EQ(pc::farcoreleft(), 0u);
    EXPECT_EQ(pc::farmalloc(1), nullptr);
    pc::farfree(blocks.back());
    blocks.pop_back();
    EXPECT_EQ(pc::farcoreleft(), 128u);
    EXPECT_NE(pc::farmalloc(112), nullptr);
    pc::farfree(nullptr);  // nothing happens
    EXPECT_EQ(pc::farmalloc(0xFFFF0u), nullptr);
}

// Thousands of blocks taken, grown and given back in a shuffled order, beside a
// plain record of them: the heap knows each of its blocks and its size, and no
// pointer that is not one of them (a freed block, the middle of one, a stack
// variable).
TEST(FarHeap, KnowsEveryBlockThroughManyComingsAndGoings) {
    pc::reset_machine(pc::MachineConfig{.far_heap_bytes = 4u << 20});
    std::mt19937 rng(11);
    std::map<void*, uint32_t> model;
    auto cost = [](uint32_t size) { return ((size + 15u) & ~15u) + 16u; };
    auto used = [&] {
        uint32_t n = 0;
        for (auto& [p, size] : model) n += cost(size);
        return n;
    };
    int stranger = 0;
    for (int step = 0; step < 20000; ++step) {
        const unsigned what = rng() % 8;
        if (model.empty() || what < 4) {
            const uint32_t size = rng() % 300;
            void* p = pc::farmalloc(size);
            ASSERT_NE(p, nullptr);
            model[p] = size;
        } else {
            auto it = std::next(model.begin(), long(rng() % model.size()));
            if (what < 6) {
                pc::farfree(it->first);
                model.erase(it);
            } else {
                const uint32_t size = rng() % 600;
                void* q = pc::farrealloc(it->first, size);
                ASSERT_NE(q, nullptr);
                model.erase(it);
                model[q] = size;
            }
        }
        if (step % 997 == 0) {
            pc::farfree(&stranger);  // not ours: nothing happens
            if (!model.empty()) pc::farfree(static_cast<char*>(model.begin()->first) + 1);
            EXPECT_EQ(pc::farrealloc(&stranger, 8), nullptr);
            ASSERT_EQ(pc::far_heap_blocks(), model.size()) << "step " << step;
            ASSERT_EQ(pc::farcoreleft(), (4u << 20) - used()) << "step " << step;
        }
    }
    for (auto& [p, size] : model) pc::farfree(p);
    EXPECT_EQ(pc::far_heap_blocks(), 0u);
    EXPECT_EQ(pc::farcoreleft(), 4u << 20);
}

TEST(FarHeap, FailedReallocKeepsTheBlock) {
    pc::reset_machine(pc::MachineConfig{.far_heap_bytes = 512});
    auto* p = static_cast<uint8_t*>(pc::farmalloc(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) p[i] = uint8_t(i);
    const uint32_t left = pc::farcoreleft();
    EXPECT_EQ(pc::farrealloc(p, 1000), nullptr);
    EXPECT_EQ(pc::farcoreleft(), left);
    EXPECT_EQ(pc::far_heap_blocks(), 1u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], i);  // still ours, unchanged

    auto* q = static_cast<uint8_t*>(pc::farrealloc(p, 200));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(q[i], i);
    EXPECT_EQ(pc::farcoreleft(), 512u - 224u);
    q = static_cast<uint8_t*>(pc::farrealloc(q, 10));  // shrinking gives memory back
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(pc::farcoreleft(), 512u - 32u);
    void* fresh = pc::farrealloc(nullptr, 16);  // a null block is a fresh allocation
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(pc::far_heap_blocks(), 2u);
    pc::farfree(q);
    pc::farfree(fresh);
    EXPECT_EQ(pc::farcoreleft(), 512u);
}

}  // namespace
