// The EGA/VGA adapter in its 16-colour planar modes: the registers, the
// attribute controller and DAC, the mode set and the picture. The CPU's data
// path into the planes is pc/detail/vga_path.h.
#include <array>
#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "pc/detail.h"
#include "pc/detail/vga_path.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga.h"

namespace pc {

namespace detail {
// Page-aligned so that a clear can hand untouched pages back (clear_planes).
alignas(4096) uint32_t g_vga_planes[65536];
VgaPath g_vga_path;

uint32_t vga_write_word_general(const VgaPath& v, uint8_t value) {
    switch (v.write_mode) {
        case 0: {
            uint32_t d = vga_spread(vga_ror(value, v.rotate));
            d = (d & ~v.enable_set_reset) | (v.set_reset & v.enable_set_reset);
            return vga_combine(v, d, v.bit_mask);
        }
        case 1: return v.latch;
        case 2: return vga_combine(v, vga_expand_nibble(value & 0x0F), v.bit_mask);
        default: return vga_combine(v, v.set_reset, v.bit_mask & vga_spread(vga_ror(value, v.rotate)));
    }
}

void vga_gc_register(uint8_t value) {
    VgaPath& v = g_vga_path;
    switch (v.gc_index) {
        case GC_COLOUR_COMPARE: v.compare = vga_expand_nibble(value & 0x0F); break;
        case GC_ROTATE:
            v.rotate = value & 7;
            v.function = (value >> 3) & 3;
            break;
        case GC_READ_MAP: v.read_map = value & 3; break;
        case GC_MODE:
            v.write_mode = value & 3;
            v.read_mode = (value >> 3) & 1;
            break;
        case GC_MISC: break;
        case GC_COLOUR_DONT_CARE: v.dont_care = vga_expand_nibble(value & 0x0F); break;
        default: return;  // no such register (set/reset, its enable and the bit mask are vga_gc_data_at's)
    }
    v.gc[v.gc_index] = value;
    v.plain_write = v.write_mode == 0 && v.rotate == 0 && v.function == 0;
}
}  // namespace detail

namespace {

using detail::g_vga_path;
using detail::vga_expand_nibble;
using detail::vga_spread;

constexpr std::array<uint8_t, 16> DEFAULT_PALETTE = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

struct Vga {
    std::array<uint8_t, 0x15> attr{};
    uint8_t attr_index = 0;  // bits 0-4 register, bit 5 palette address source
    bool attr_expect_data = false;
    uint8_t misc = 0xE3;

    std::array<std::array<uint8_t, 3>, 256> dac{};
    uint8_t dac_write = 0, dac_read = 0, dac_component = 0;

    uint8_t mode = 0x03;
    int height = 0;
    uint8_t status_toggle = 0;
};

// Loads every graphics controller and sequencer register, with the masks the
// data path derives from them.
void load_path_registers(const std::array<uint8_t, 9>& gc, const std::array<uint8_t, 5>& seq) {
    detail::VgaPath& v = g_vga_path;
    for (uint8_t i = 0; i < gc.size(); ++i) {
        v.gc_index = i;
        detail::vga_gc_data(gc[i]);
    }
    for (uint8_t i = 0; i < seq.size(); ++i) {
        v.seq_index = i;
        detail::vga_seq_data(seq[i]);
    }
    v.gc_index = v.seq_index = 0;
}

Vga s_vga;

uint8_t port_read(void*, uint16_t port) {
    Vga& v = s_vga;
    switch (port) {
        case SEQ_INDEX: return g_vga_path.seq_index;
        case SEQ_DATA: return g_vga_path.seq_index < sizeof g_vga_path.seq ? g_vga_path.seq[g_vga_path.seq_index] : 0xFF;
        case GC_INDEX: return g_vga_path.gc_index;
        case GC_DATA: return g_vga_path.gc_index < sizeof g_vga_path.gc ? g_vga_path.gc[g_vga_path.gc_index] : 0xFF;
        case ATTR_PORT: return v.attr_index;
        case ATTR_DATA_READ: return (v.attr_index & 0x1F) < v.attr.size() ? v.attr[v.attr_index & 0x1F] : 0xFF;
        case MISC_READ: return v.misc;
        case STATUS_MONO:
        case STATUS_COLOUR:
            // Reading the input status register resets the attribute flip-flop to index.
            v.attr_expect_data = false;
            v.status_toggle ^= 0x09;  // display enable and vertical retrace come and go
            return v.status_toggle;
        case DAC_DATA: {
            uint8_t c = v.dac[v.dac_read][v.dac_component];
            if (++v.dac_component == 3) {
                v.dac_component = 0;
                ++v.dac_read;
            }
            return c;
        }
        default: return 0xFF;
    }
}

void port_write(void*, uint16_t port, uint8_t value) {
    Vga& v = s_vga;
    switch (port) {
        case ATTR_PORT:
            if (!v.attr_expect_data) {
                v.attr_index = value & 0x3F;
            } else if ((v.attr_index & 0x1F) < v.attr.size()) {
                uint8_t reg = v.attr_index & 0x1F;
                // The palette registers only take writes while the display is blanked.
                if (reg >= 0x10 || !(v.attr_index & 0x20)) v.attr[reg] = value;
            }
            v.attr_expect_data = !v.attr_expect_data;
            break;
        case MISC_WRITE: v.misc = value; break;
        case DAC_READ_INDEX:
            v.dac_read = value;
            v.dac_component = 0;
            break;
        case DAC_WRITE_INDEX:
            v.dac_write = value;
            v.dac_component = 0;
            break;
        case DAC_DATA:
            v.dac[v.dac_write][v.dac_component] = value & 0x3F;
            if (++v.dac_component == 3) {
                v.dac_component = 0;
                ++v.dac_write;
            }
            break;
        default: break;
    }
}

using Dac = std::array<std::array<uint8_t, 3>, 256>;

// The 64 EGA colours: bits 0-2 give 2/3 of blue, green, red; bits 3-5 add 1/3.
// Worked out once: every power-on and mode set loads them.
constexpr Dac DEFAULT_DAC = [] {
    Dac d{};
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int hi_bit, int lo_bit) {
            return uint8_t(((i >> hi_bit) & 1) * 0x2A + ((i >> lo_bit) & 1) * 0x15);
        };
        d[size_t(i)] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return d;
}();

void load_default_dac(Vga& v) { v.dac = DEFAULT_DAC; }

// The planes take 256 KiB, and a run draws on the visible part only: pages that
// are in memory are zeroed in place, the others (never touched, or swapped out)
// are dropped, so that they read as zero without being touched here. Dropping
// is right whatever mincore says; what it says only saves work.
void clear_planes() {
    detail::clear_text_shadow();  // no dot left, so no glyph either
    uint8_t* const base = reinterpret_cast<uint8_t*>(detail::g_vga_planes);
#if defined(__linux__)
    constexpr size_t SIZE = sizeof detail::g_vga_planes, PAGE = 4096;
    static const bool pages_fit = sysconf(_SC_PAGESIZE) == long(PAGE);
    unsigned char resident[SIZE / PAGE];
    if (pages_fit && mincore(base, SIZE, resident) == 0) {
        for (size_t from = 0; from < SIZE / PAGE;) {
            const bool in = resident[from] & 1;
            size_t to = from + 1;
            while (to < SIZE / PAGE && bool(resident[to] & 1) == in) ++to;
            if (in || madvise(base + from * PAGE, (to - from) * PAGE, MADV_DONTNEED) != 0)
                std::memset(base + from * PAGE, 0, (to - from) * PAGE);
            from = to;
        }
        return;
    }
#endif
    std::memset(base, 0, sizeof detail::g_vga_planes);
}

}  // namespace

namespace detail {

void reset_vga(bool clear) {
    s_vga = Vga{};
    // Cleared here only when no mode set follows that clears them.
    if (clear) clear_planes();
    g_vga_path.latch = 0;
    load_path_registers({}, {});
    load_default_dac(s_vga);
    for (uint16_t p : {ATTR_PORT, ATTR_DATA_READ, MISC_WRITE, DAC_READ_INDEX, DAC_WRITE_INDEX, DAC_DATA, MISC_READ,
                       STATUS_MONO, STATUS_COLOUR})
        claim_port(p, nullptr, port_read, port_write);
    claim_adapter_ports(port_read);
}

bool vga_mode_set_clears(uint8_t mode_byte) {
    uint8_t mode = mode_byte & 0x7F;
    return (mode == 0x10 || mode == 0x12) && !(mode_byte & 0x80);
}

void vga_set_mode(uint8_t mode_byte) {
    uint8_t mode = mode_byte & 0x7F;
    if (mode != 0x10 && mode != 0x12) return;  // only the 16-colour graphics modes exist here
    Vga& v = s_vga;
    v.mode = mode;
    v.height = mode == 0x10 ? 350 : 480;
    if (vga_mode_set_clears(mode_byte)) clear_planes();
    g_vga_path.latch = 0;
    load_path_registers({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}, {0x03, 0x01, 0x0F, 0x00, 0x06});
    for (int i = 0; i < 16; ++i) v.attr[i] = DEFAULT_PALETTE[i];
    v.attr[0x10] = 0x01;
    v.attr[0x11] = 0x00;
    v.attr[0x12] = 0x0F;
    v.attr[0x13] = 0x00;
    v.attr[0x14] = 0x00;
    v.attr_index = 0x20;
    v.attr_expect_data = false;
    load_default_dac(v);
    pokeb(BIOS_DATA_SEG, BDA_VIDEO_MODE, mode);
    pokew(BIOS_DATA_SEG, BDA_CRT_BASE, CRT_COLOUR);
    pokew(BIOS_DATA_SEG, 0x004A, 80);
}

}  // namespace detail

int visible_height() { return s_vga.height; }
uint8_t current_video_mode() { return s_vga.mode; }

uint8_t pixel_at(int x, int y) {
    uint32_t cell = detail::g_vga_planes[uint16_t(y * 80 + x / 8)];
    int bit = 7 - (x & 7);
    uint8_t c = 0;
    for (int p = 0; p < 4; ++p) c = uint8_t(c | (((cell >> (8 * p + bit)) & 1) << p));
    return c;
}

uint8_t plane_byte(int plane, uint16_t offset) { return uint8_t(detail::g_vga_planes[offset] >> (8 * (plane & 3))); }
void set_plane_byte(int plane, uint16_t offset, uint8_t v) {
    uint32_t shift = 8 * uint32_t(plane & 3);
    uint32_t& cell = detail::g_vga_planes[offset];
    cell = (cell & ~(0xFFu << shift)) | (uint32_t(v) << shift);
}

uint8_t gc_register(uint8_t index) { return index < sizeof g_vga_path.gc ? g_vga_path.gc[index] : 0; }
uint8_t seq_register(uint8_t index) { return index < sizeof g_vga_path.seq ? g_vga_path.seq[index] : 0; }
uint8_t attr_register(uint8_t index) { return index < s_vga.attr.size() ? s_vga.attr[index] : 0; }
bool display_enabled() { return (s_vga.attr_index & 0x20) != 0; }
uint32_t latches() { return g_vga_path.latch; }

std::array<std::array<uint8_t, 3>, 16> visible_colours() {
    const Vga& v = s_vga;
    std::array<std::array<uint8_t, 3>, 16> colours{};
    for (int c = 0; c < 16; ++c) {
        uint8_t p = v.attr[c & v.attr[0x12]];
        uint8_t index = (v.attr[0x10] & 0x80) ? uint8_t((p & 0x0F) | ((v.attr[0x14] & 0x03) << 4))
                                                : uint8_t(p & 0x3F);
        index = uint8_t(index | ((v.attr[0x14] & 0x0C) << 4));
        for (int k = 0; k < 3; ++k) colours[size_t(c)][size_t(k)] = uint8_t((v.dac[index][k] & 0x3F) * 255 / 63);
    }
    return colours;
}

Picture16 render_indexed() {
    const Vga& v = s_vga;
    Picture16 pic;
    pic.width = SCREEN_WIDTH;
    pic.height = v.height;
    pic.index.assign(size_t(SCREEN_WIDTH) * size_t(v.height), 0);
    if (!display_enabled()) return pic;  // blanked: the monitor shows black
    pic.colours = visible_colours();
    // Eight pixels at a time: byte k of spread[b] is bit 7 - k of b, so the four
    // planes' bytes, spread and shifted by their plane number, add up to the
    // eight colour indices.
    static const std::array<uint64_t, 256> spread = [] {
        std::array<uint64_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                if (b & (0x80 >> k)) t[size_t(b)] |= uint64_t(1) << (8 * k);
        return t;
    }();
    uint8_t* out = pic.index.data();
    for (int y = 0; y < v.height; ++y) {
        for (int xb = 0; xb < 80; ++xb, out += 8) {
            const uint32_t cell = detail::g_vga_planes[uint16_t(y * 80 + xb)];
            const uint64_t eight = spread[cell & 0xFF] | spread[(cell >> 8) & 0xFF] << 1 |
                                   spread[(cell >> 16) & 0xFF] << 2 | spread[cell >> 24] << 3;
            for (int k = 0; k < 8; ++k) out[k] = uint8_t(eight >> (8 * k));  // one store on most hosts
        }
    }
    return pic;
}

void render_row_nibbles(int y, uint8_t* out) {
    if (!display_enabled()) {
        std::memset(out, 0, SCREEN_WIDTH / 2);
        return;
    }
    // The same sum as render_indexed's, four bytes of two pixels each: pixel
    // 7 - k of b lands in byte k / 2, the high nibble for even k.
    static const std::array<uint32_t, 256> spread = [] {
        std::array<uint32_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                if (b & (0x80 >> k)) t[size_t(b)] |= uint32_t(1) << (8 * (k / 2) + (k % 2 ? 0 : 4));
        return t;
    }();
    // A screen row is mostly runs of one cell (a background, a frame's edge): the
    // spread of the cell before serves again.
    const uint32_t* row = detail::g_vga_planes + uint16_t(y * 80);
    uint32_t last = 0, four = 0;
    for (int xb = 0; xb < 80; ++xb, out += 4) {
        const uint32_t cell = row[xb];
        if (cell != last) {
            four = spread[cell & 0xFF] | spread[(cell >> 8) & 0xFF] << 1 | spread[(cell >> 16) & 0xFF] << 2 |
                   spread[cell >> 24] << 3;
            last = cell;
        }
        for (int k = 0; k < 4; ++k) out[k] = uint8_t(four >> (8 * k));
    }
}

std::vector<uint8_t> render_rgb() {
    const Picture16 pic = render_indexed();
    std::vector<uint8_t> rgb(pic.index.size() * 3);
    uint8_t* out = rgb.data();
    for (uint8_t c : pic.index) {
        *out++ = pic.colours[c][0];
        *out++ = pic.colours[c][1];
        *out++ = pic.colours[c][2];
    }
    return rgb;
}

}  // namespace pc
