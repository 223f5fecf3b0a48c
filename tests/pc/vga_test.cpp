// The VGA adapter against a plain model of its logic, one plane and one bit at a
// time, and its attribute controller, DAC and mode set.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/vga.h"

namespace {

constexpr int CELLS = 16;  // the model covers the first bytes of video memory

int bit(unsigned v, int n) { return int((v >> n) & 1u); }

// The graphics controller as the hardware manuals draw it, bit by bit.
struct Model {
    uint8_t planes[4][CELLS] = {};
    uint8_t latch[4] = {};
    uint8_t set_reset = 0, enable_sr = 0, compare = 0, rotate_reg = 0, read_map = 0, mode = 0, dont_care = 0x0F,
            bit_mask = 0xFF, map_mask = 0x0F;

    // Bit n of the CPU byte after the data rotator.
    int rotated(uint8_t v, int n) const { return bit(v, (n + (rotate_reg & 7)) % 8); }

    int logic(int d, int l) const {
        switch ((rotate_reg >> 3) & 3) {
            case 1: return d & l;
            case 2: return d | l;
            case 3: return d ^ l;
            default: return d;
        }
    }

    void write(int off, uint8_t v) {
        for (int p = 0; p < 4; ++p) {
            if (!bit(map_mask, p)) continue;
            uint8_t out = 0;
            for (int n = 0; n < 8; ++n) {
                int l = bit(latch[p], n);
                int d = 0, m = bit(bit_mask, n), r = 0;
                switch (mode & 3) {
                    case 0:
                        d = bit(enable_sr, p) ? bit(set_reset, p) : rotated(v, n);
                        r = m ? logic(d, l) : l;
                        break;
                    case 1: r = l; break;
                    case 2:
                        d = bit(v, p);
                        r = m ? logic(d, l) : l;
                        break;
                    case 3:
                        d = bit(set_reset, p);
                        r = (m && rotated(v, n)) ? logic(d, l) : l;
                        break;
                }
                out = uint8_t(out | (r << n));
            }
            planes[p][off] = out;
        }
    }

    uint8_t read(int off) {
        for (int p = 0; p < 4; ++p) latch[p] = planes[p][off];
        if (!bit(mode, 3)) return planes[read_map & 3][off];
        uint8_t out = 0;
        for (int n = 0; n < 8; ++n) {
            int match = 1;
            for (int p = 0; p < 4; ++p)
                if (bit(dont_care, p) && bit(planes[p][off], n) != bit(compare, p)) match = 0;
            out = uint8_t(out | (match << n));
        }
        return out;
    }
};

void gc(uint8_t index, uint8_t v) {
    pc::outp(0x3CE, index);
    pc::outp(0x3CF, v);
}
void seq(uint8_t index, uint8_t v) {
    pc::outp(0x3C4, index);
    pc::outp(0x3C5, v);
}

class Vga : public ::testing::Test {
protected:
    void SetUp() override { pc::reset_machine(); }

    void load(std::mt19937& rng) {
        for (int p = 0; p < 4; ++p)
            for (int off = 0; off < CELLS; ++off) {
                m.planes[p][off] = uint8_t(rng());
                pc::set_plane_byte(p, uint16_t(off), m.planes[p][off]);
            }
    }
    void program(uint8_t sr, uint8_t esr, uint8_t cmp, uint8_t rot, uint8_t rmap, uint8_t mode, uint8_t dc,
                 uint8_t bm, uint8_t mm) {
        gc(0x00, m.set_reset = sr);
        gc(0x01, m.enable_sr = esr);
        gc(0x02, m.compare = cmp);
        gc(0x03, m.rotate_reg = rot);
        gc(0x04, m.read_map = rmap);
        gc(0x05, m.mode = mode);
        gc(0x07, m.dont_care = dc);
        gc(0x08, m.bit_mask = bm);
        seq(0x02, m.map_mask = mm);
    }
    void expect_same(const char* what) {
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(uint8_t(pc::latches() >> (8 * p)), m.latch[p]) << what << " latch " << p;
            for (int off = 0; off < CELLS; ++off)
                EXPECT_EQ(pc::plane_byte(p, uint16_t(off)), m.planes[p][off]) << what << " plane " << p << " @" << off;
        }
    }

    Model m;
};

// Latch read, then a write: the step every masked drawing routine is made of.
void latched(Model& m, int off, uint8_t v) {
    EXPECT_EQ(pc::peekb(0xA000, uint16_t(off)), m.read(off));
    pc::pokeb(0xA000, uint16_t(off), v);
    m.write(off, v);
}

TEST_F(Vga, WriteModeZeroFeaturesOneByOne) {
    std::mt19937 rng(1);
    struct Setting {
        const char* what;
        uint8_t sr, esr, rot, bm, mm;
    };
    const Setting settings[] = {
        {"plain write", 0x00, 0x00, 0x00, 0xFF, 0x0F},    {"set/reset all planes", 0x0A, 0x0F, 0x00, 0xFF, 0x0F},
        {"set/reset some planes", 0x06, 0x05, 0x00, 0xFF, 0x0F}, {"bit mask keeps latches", 0x00, 0x00, 0x00, 0x3C, 0x0F},
        {"rotate by 3", 0x00, 0x00, 0x03, 0xFF, 0x0F},    {"AND", 0x00, 0x00, 0x08, 0xFF, 0x0F},
        {"OR", 0x00, 0x00, 0x10, 0xFF, 0x0F},             {"XOR", 0x00, 0x00, 0x18, 0xFF, 0x0F},
        {"XOR with rotate and mask", 0x09, 0x03, 0x1D, 0x5A, 0x0F}, {"map mask", 0x00, 0x00, 0x00, 0xFF, 0x09},
    };
    for (const Setting& s : settings) {
        load(rng);
        program(s.sr, s.esr, 0, s.rot, 0, 0x00, 0x0F, s.bm, s.mm);
        for (int off = 0; off < CELLS; ++off) latched(m, off, uint8_t(rng()));
        // A write without a fresh latch read uses the latches of another byte.
        pc::pokeb(0xA000, 3, 0x5A);
        m.write(3, 0x5A);
        expect_same(s.what);
    }
}

TEST_F(Vga, ReadMapSelectChoosesThePlaneAReadReturns) {
    std::mt19937 rng(2);
    load(rng);
    for (uint8_t p = 0; p < 4; ++p) {
        gc(0x04, p);
        m.read_map = p;
        for (int off = 0; off < CELLS; ++off) EXPECT_EQ(pc::peekb(0xA000, uint16_t(off)), m.planes[p][off]);
    }
}

TEST_F(Vga, RandomRegisterSettingsMatchTheModel) {
    std::mt19937 rng(3);
    for (int round = 0; round < 3000; ++round) {
        load(rng);
        const uint8_t mode = uint8_t(rng() & 0x0B);  // write mode 0-3, read mode 0/1
        program(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), mode,
                uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
        m.rotate_reg &= 0x1F;  // the bits the register keeps that matter
        for (int k = 0; k < 24; ++k) {
            int off = int(rng() % CELLS);
            uint8_t v = uint8_t(rng());
            if (rng() % 2) {
                EXPECT_EQ(pc::peekb(0xA000, uint16_t(off)), m.read(off)) << "round " << round;
            } else {
                pc::pokeb(0xA000, uint16_t(off), v);
                m.write(off, v);
            }
        }
        expect_same("random");
        if (HasFailure()) return;
    }
}

TEST_F(Vga, BlockStoreWritesEveryByteThroughTheLogic) {
    // Register settings as the fills use them and others, and stores that cover
    // one byte, an odd and an even count.
    struct Case {
        uint8_t esr, rot, mode, bm, mm;
        uint16_t off, count;
    } cases[] = {
        {0x0C, 0x12, 0x00, 0xFF, 0x0E, 2, 10},  // rotate and OR, three planes
        {0x0A, 0x00, 0x00, 0xFF, 0x0F, 3, 1},   // as fill_rect: plain, all planes
        {0x0A, 0x00, 0x00, 0xFF, 0x0F, 5, 11},
        {0x0F, 0x00, 0x00, 0x3C, 0x0F, 0, 8},   // a bit mask: the latches fill in
        {0x00, 0x08, 0x02, 0xFF, 0x05, 9, 6},   // write mode 2, AND
    };
    std::mt19937 rng(4);
    for (const Case& c : cases) {
        load(rng);
        (void)pc::peekb(0xA000, 7);
        m.read(7);
        program(0x05, c.esr, 0, c.rot, 0, c.mode, 0x0F, c.bm, c.mm);
        pc::fill_video(c.off, 0xC3, c.count);
        for (int off = c.off; off < c.off + c.count; ++off) m.write(off, 0xC3);
        expect_same("fill_video");
        if (HasFailure()) return;
    }
}

TEST_F(Vga, BlockStoreWrapsAtTheEndOfTheWindow) {
    for (uint8_t mm : {uint8_t(0x0F), uint8_t(0x03)}) {
        pc::reset_machine();
        gc(0x01, 0x0F);
        gc(0x00, 0x09);
        seq(0x02, mm);
        pc::fill_video(0xFFFE, 0xFF, 4);  // FFFEh, FFFFh, then 0000h, 0001h
        for (uint16_t off : {uint16_t(0xFFFE), uint16_t(0xFFFF), uint16_t(0x0000), uint16_t(0x0001)})
            EXPECT_EQ(pc::plane_byte(0, off), 0xFF) << std::hex << off;
        EXPECT_EQ(pc::plane_byte(3, 0xFFFF), mm & 8 ? 0xFF : 0x00);
        EXPECT_EQ(pc::plane_byte(0, 0xFFFD), 0x00);
        EXPECT_EQ(pc::plane_byte(0, 0x0002), 0x00);
    }
}

TEST_F(Vga, PowerOnClearsVideoMemoryWhateverModeFollows) {
    // A mode set that clears the planes, one that keeps them (bit 7), one this
    // adapter does not have: after power-on the planes are empty in each case.
    for (uint8_t mode : {uint8_t(0x12), uint8_t(0x92), uint8_t(0x03)}) {
        for (int p = 0; p < 4; ++p) pc::set_plane_byte(p, 1234, 0xA5);
        pc::MachineConfig cfg;
        cfg.video_mode = mode;
        pc::reset_machine(cfg);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(pc::plane_byte(p, 1234), 0) << "mode " << int(mode);
    }
}

// The clear works page by page (4 KiB, 1,024 addresses): however many pages were
// written since, and whichever, every address of every plane reads zero after it,
// and the planes take writes again.
TEST_F(Vga, AModeSetClearsEveryPageWhicheverWereWritten) {
    struct Case {
        const char* what;
        int first, step, last;  // pages first, first + step, ... up to last are written
    };
    const Case cases[] = {{"none", 0, 1, -1},     {"all", 0, 1, 63},     {"every other", 1, 2, 63},
                          {"the first", 0, 1, 0}, {"the last", 63, 1, 63}, {"a run in the middle", 20, 1, 29}};
    for (const Case& c : cases) {
        for (int page = c.first; page <= c.last; page += c.step)
            for (int p = 0; p < 4; ++p) {
                pc::set_plane_byte(p, uint16_t(page * 1024), 0xA5);
                pc::set_plane_byte(p, uint16_t(page * 1024 + 1023), 0x5A);
            }
        for (int twice = 0; twice < 2; ++twice) {
            pc::Regs r;
            r.ax = 0x0012;
            pc::int86(0x10, r);
            size_t set = 0;
            for (int p = 0; p < 4; ++p)
                for (uint32_t off = 0; off < pc::PLANE_SIZE; ++off) set += pc::plane_byte(p, uint16_t(off)) != 0;
            EXPECT_EQ(set, 0u) << c.what << ", clear " << twice + 1;
        }
        pc::set_plane_byte(3, 0x8000, 0x42);
        EXPECT_EQ(pc::plane_byte(3, 0x8000), 0x42) << c.what;
        pc::set_plane_byte(3, 0x8000, 0);
    }
}

TEST_F(Vga, AnotherDeviceOnAnAdapterPortGetsItsWrites) {
    static std::vector<uint8_t> s_seen;
    s_seen.clear();
    pc::claim_port(0x3CF, nullptr, nullptr, [](void*, uint16_t, uint8_t v) { s_seen.push_back(v); });
    pc::outp(0x3CE, 0x08);
    pc::outp(0x3CF, 0x5A);
    EXPECT_EQ(s_seen, std::vector<uint8_t>{0x5A});
    EXPECT_EQ(pc::gc_register(0x08), 0xFF);  // the adapter did not take it
    pc::reset_machine();
    pc::outp(0x3CE, 0x08);
    pc::outp(0x3CF, 0x5A);
    EXPECT_EQ(pc::gc_register(0x08), 0x5A);  // a new machine's adapter has the port again
}

// A drawing routine's port writes and memory accesses through with_adapter
// reach the adapter, a watcher of the bus and another device on an adapter port
// exactly as outp, peekb and pokeb do, and read the same bytes.
TEST_F(Vga, RoutineAccessesDoWhatOutpPeekbAndPokebDo) {
    struct Write {
        uint16_t port;
        uint8_t value;
    };
    // A data write first, to the index selected before the routine; then every
    // graphics controller and sequencer register, some that do not exist, the
    // write modes a routine leaves plain mode with, the attribute controller, and
    // a device of this test's own that selects registers itself.
    const Write script[] = {
        {0x3CF, 0x3C}, {0x3CE, 0x00}, {0x3CF, 0x06}, {0x3CE, 0x01}, {0x3CF, 0x0D}, {0x3CE, 0x08}, {0x3CF, 0xF0},
        {0x3CE, 0x03}, {0x3CF, 0x1B}, {0x3CE, 0x05}, {0x3CF, 0x03}, {0x3CE, 0x04}, {0x3CF, 0x02}, {0x3CE, 0x02},
        {0x3CF, 0x05}, {0x3CE, 0x07}, {0x3CF, 0x0B}, {0x3CE, 0x05}, {0x3CF, 0x08}, {0x3CE, 0x09}, {0x3CF, 0x77},
        {0x3C4, 0x02}, {0x3C5, 0x0B}, {0x3C4, 0x01}, {0x3C5, 0x21}, {0x3C4, 0x07}, {0x3C5, 0x44}, {0x3C0, 0x05},
        {0x3C0, 0x3F}, {0x3CE, 0x03}, {0x3CF, 0x00}, {0x3CE, 0x05}, {0x3CF, 0x00}, {0x3CE, 0x08}, {0x3CF, 0x81},
        {0x300, 0x00}, {0x3CF, 0x02}, {0x3C5, 0x0E},
    };
    struct State {
        std::vector<uint8_t> read, registers, planes, seen;
        uint32_t latches = 0;
        bool operator==(const State&) const = default;
    };
    static std::vector<uint8_t> s_seen;
    enum Wiring { DIRECT, WATCHED, ANOTHER_DEVICE };
    for (Wiring wiring : {DIRECT, WATCHED, ANOTHER_DEVICE}) {
        State after[2];
        for (int through_routine = 0; through_routine < 2; ++through_routine) {
            pc::reset_machine();
            s_seen.clear();
            std::mt19937 rng(7);
            load(rng);
            pc::outp(0x3CE, 0x08);
            if (wiring == WATCHED)
                pc::set_port_watch([](const pc::PortAccess& a) {
                    s_seen.push_back(uint8_t(a.port));
                    s_seen.push_back(a.value);
                });
            pc::claim_port(0x300, nullptr, nullptr, [](void*, uint16_t, uint8_t) {
                pc::outp(0x3CE, 0x04);
                pc::outp(0x3C4, 0x02);
            });
            if (wiring == ANOTHER_DEVICE)
                pc::claim_port(0x3CF, nullptr, nullptr, [](void*, uint16_t, uint8_t v) { s_seen.push_back(v); });
            State& st = after[through_routine];
            auto run = [&](auto& vga) {
                uint16_t off = 0;
                for (const Write& w : script) {
                    vga.outp(w.port, w.value);
                    st.read.push_back(vga.peekb(0xA000, off));
                    vga.pokeb(0xA000, uint16_t((off + 5) % CELLS), uint8_t(w.value * 3 + off));
                    st.read.push_back(vga.peekb(0x9FFF, uint16_t(0x10 + (off + 9) % CELLS)));  // the window again
                    vga.pokeb(0x2000, off, w.value);  // ordinary memory
                    st.read.push_back(vga.peekb(0x2000, uint16_t(off / 2)));
                    off = uint16_t((off + 1) % CELLS);
                }
            };
            if (through_routine) {
                pc::with_adapter(run);
            } else {
                pc::detail::AdapterOnBus plain;  // outp, peekb and pokeb themselves
                run(plain);
            }
            pc::set_port_watch(nullptr);
            for (uint8_t i = 0; i < 9; ++i) st.registers.push_back(pc::gc_register(i));
            for (uint8_t i = 0; i < 5; ++i) st.registers.push_back(pc::seq_register(i));
            st.registers.push_back(pc::attr_register(0x05));
            st.registers.push_back(pc::inp(0x3C4));  // the index registers
            st.registers.push_back(pc::inp(0x3CE));
            for (int p = 0; p < 4; ++p)
                for (int off = 0; off < CELLS; ++off) st.planes.push_back(pc::plane_byte(p, uint16_t(off)));
            st.latches = pc::latches();
            st.seen = s_seen;
        }
        EXPECT_TRUE(after[0] == after[1]) << "wiring " << wiring;
        EXPECT_EQ(after[1].seen.empty(), wiring == DIRECT) << "wiring " << wiring;
    }
}

TEST_F(Vga, AttributeFlipFlopAlternatesAndStatusReadResetsIt) {
    for (uint16_t status : {uint16_t(0x3DA), uint16_t(0x3BA)}) {
        (void)pc::inp(status);
        pc::outp(0x3C0, 0x02);  // index 2, display blanked
        EXPECT_FALSE(pc::display_enabled());
        (void)pc::inp(status);  // back to index: the next write is an index again
        pc::outp(0x3C0, 0x05);
        pc::outp(0x3C0, 0x21);  // data for register 5
        EXPECT_EQ(pc::attr_register(0x02), 0x02);
        EXPECT_EQ(pc::attr_register(0x05), 0x21);
        pc::outp(0x3C0, 0x20);  // index again, display on
        EXPECT_TRUE(pc::display_enabled());
        pc::outp(0x3C0, 0x00);  // data write to a register, not an index
        EXPECT_TRUE(pc::display_enabled());
        pc::outp(0x3C0, 0x00);  // this one is an index with bit 5 clear
        EXPECT_FALSE(pc::display_enabled());
        pc::outp(0x3C0, 0x00);  // palette register 0 keeps black
        pc::outp(0x3C0, 0x20);
    }
}

TEST_F(Vga, PaletteRegistersTakeWritesOnlyWhileTheDisplayIsBlanked) {
    (void)pc::inp(0x3DA);
    pc::outp(0x3C0, 0x23);  // index 3 with the display on
    pc::outp(0x3C0, 0x3F);
    EXPECT_EQ(pc::attr_register(0x03), 0x03);
    pc::outp(0x3C0, 0x03);
    pc::outp(0x3C0, 0x3F);
    EXPECT_EQ(pc::attr_register(0x03), 0x3F);
}

struct Rgb {
    uint8_t r, g, b;
};
// The sixteen colours of the default palette through the default DAC.
constexpr Rgb DEFAULT_COLOURS[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Pixel x of row 0 gets colour x / 8 (one byte per colour).
void paint_colour_bar() {
    for (int c = 0; c < 16; ++c)
        for (int p = 0; p < 4; ++p) pc::set_plane_byte(p, uint16_t(c), bit(unsigned(c), p) ? 0xFF : 0x00);
}

TEST_F(Vga, RenderShowsTheSixteenDefaultColours) {
    paint_colour_bar();
    std::vector<uint8_t> rgb = pc::render_rgb();
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    for (int c = 0; c < 16; ++c) {
        const uint8_t* px = &rgb[size_t(c * 8 + 3) * 3];
        EXPECT_EQ(px[0], DEFAULT_COLOURS[c].r) << "colour " << c;
        EXPECT_EQ(px[1], DEFAULT_COLOURS[c].g) << "colour " << c;
        EXPECT_EQ(px[2], DEFAULT_COLOURS[c].b) << "colour " << c;
    }
}

TEST_F(Vga, RenderGoesThroughThePaletteAndIsBlackWhileBlanked) {
    paint_colour_bar();
    (void)pc::inp(0x3DA);
    pc::outp(0x3C0, 0x01);
    pc::outp(0x3C0, 0x3F);  // colour 1 shows white
    std::vector<uint8_t> blank = pc::render_rgb();
    EXPECT_EQ(blank[size_t(15 * 8) * 3], 0);  // white pixel shows black while blanked
    pc::outp(0x3C0, 0x20);
    std::vector<uint8_t> rgb = pc::render_rgb();
    EXPECT_EQ(rgb[size_t(1 * 8) * 3 + 0], 0xFF);
    EXPECT_EQ(rgb[size_t(1 * 8) * 3 + 2], 0xFF);
}

TEST_F(Vga, BiosModeSetGivesACleanScreenAtRest) {
    struct ModeCase {
        uint8_t mode;
        int height;
    };
    for (ModeCase mc : {ModeCase{0x10, 350}, ModeCase{0x12, 480}}) {
        // Leave everything disturbed first.
        for (int p = 0; p < 4; ++p) pc::set_plane_byte(p, 0x1234, 0xA5);
        pc::set_plane_byte(2, 0xFFFF, 0x01);
        gc(0x01, 0x0F);
        gc(0x03, 0x18);
        gc(0x04, 0x02);
        gc(0x05, 0x02);
        gc(0x08, 0x11);
        seq(0x02, 0x03);
        (void)pc::inp(0x3DA);
        pc::outp(0x3C0, 0x04);
        pc::outp(0x3C0, 0x3F);
        pc::outp(0x3C0, 0x07);  // flip-flop left expecting data

        pc::Regs r;
        r.ax = mc.mode;  // AH = 00h
        pc::int86(0x10, r);

        EXPECT_EQ(pc::visible_height(), mc.height);
        EXPECT_EQ(pc::current_video_mode(), mc.mode);
        EXPECT_EQ(pc::peekb(pc::BIOS_DATA_SEG, pc::BDA_VIDEO_MODE), mc.mode);
        EXPECT_EQ(pc::peekw(pc::BIOS_DATA_SEG, pc::BDA_CRT_BASE), 0x3D4);
        for (int p = 0; p < 4; ++p)
            for (uint32_t off = 0; off < pc::PLANE_SIZE; ++off)
                if (pc::plane_byte(p, uint16_t(off))) {
                    ADD_FAILURE() << "plane " << p << " not cleared at " << off;
                    break;
                }
        EXPECT_EQ(pc::gc_register(0x01), 0x00);
        EXPECT_EQ(pc::gc_register(0x03), 0x00);
        EXPECT_EQ(pc::gc_register(0x04), 0x00);
        EXPECT_EQ(pc::gc_register(0x05), 0x00);
        EXPECT_EQ(pc::gc_register(0x08), 0xFF);
        EXPECT_EQ(pc::seq_register(0x02), 0x0F);
        EXPECT_TRUE(pc::display_enabled());
        const uint8_t palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(pc::attr_register(uint8_t(i)), palette[i]) << i;
        // The flip-flop is at index: an index write followed by data lands.
        pc::outp(0x3C0, 0x04);
        pc::outp(0x3C0, 0x2A);
        EXPECT_EQ(pc::attr_register(0x04), 0x2A);

        pc::Regs q;
        q.ax = 0x0F00;
        pc::int86(0x10, q);
        EXPECT_EQ(q.al(), mc.mode);
        EXPECT_EQ(q.ah(), 80);
    }
}

TEST_F(Vga, ModeSetWithBitSevenKeepsVideoMemory) {
    pc::set_plane_byte(1, 100, 0x5A);
    pc::Regs r;
    r.ax = 0x0090;
    pc::int86(0x10, r);
    EXPECT_EQ(pc::visible_height(), 350);
    EXPECT_EQ(pc::plane_byte(1, 100), 0x5A);
    EXPECT_EQ(pc::current_video_mode(), 0x10);
}

}  // namespace
