// The resident Chinese character systems. Each one is a small program in memory
// of its own that hooks its interrupt, answers the glyph call in its own layout
// and register convention, takes the start-up calls it owns, and passes every
// other function on to the handler it found in the vector.
#include <array>
#include <cstring>

#include "pc/interrupts.h"
#include "pc/ports.h"
#include "pc/resident.h"
#include "pc/text_shadow.h"
#include "pc/vga.h"

namespace pc {

namespace {

enum class Layout : uint8_t { RowPair, HalfBlock };

constexpr uint16_t RESIDENT_PARAGRAPHS = 0x20;  // 512 bytes: glyph area, flags, entry points
constexpr uint16_t ENTRY = 0x0040;              // first entry point
constexpr uint16_t WANGMA6_POINTER = ENTRY + 0x100;  // far pointer to the glyph routine
constexpr uint16_t WANGMA6_ROUTINE = WANGMA6_POINTER + 0x10;

// Segments of the systems loaded since power-on, by font character ('7' twin apart).
std::array<uint16_t, 128> s_segments{};
uint16_t s_int7a_segment = 0;
uint8_t s_cega_port = CEGA_TEXT_MODE;

// The left bytes of a glyph's rows (the even ones), then the right ones, as two
// 16-byte vectors: a handful of instructions instead of a loop over the bytes.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
void split_halves(const uint8_t* g, uint8_t* d) {
    Bytes16 a, b;
    std::memcpy(&a, g, sizeof a);
    std::memcpy(&b, g + 16, sizeof b);
    const Bytes16 left = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const Bytes16 right = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    std::memcpy(d, &left, sizeof left);
    std::memcpy(d + 16, &right, sizeof right);
}

// Byte by byte, wrapping in the segment and through the adapter where the video
// window lies. Out of line: the glyph call of every character drawn takes the
// other way.
[[gnu::noinline]] void put_glyph_bytes(const uint8_t* g, Layout layout, uint16_t seg, uint16_t off) {
    for (uint16_t r = 0; r < 16; ++r) {
        if (layout == Layout::RowPair) {
            pokeb(seg, uint16_t(off + 2 * r), g[2 * r]);
            pokeb(seg, uint16_t(off + 2 * r + 1), g[2 * r + 1]);
        } else {
            pokeb(seg, uint16_t(off + r), g[2 * r]);
            pokeb(seg, uint16_t(off + 16 + r), g[2 * r + 1]);
        }
    }
}

// Writes the glyph of code at seg:off in the given layout: in one go where the
// 32 bytes lie in ordinary memory within the segment, as nearly every buffer does.
void put_glyph(uint16_t code, Layout layout, uint16_t seg, uint16_t off) {
    const uint8_t* g = gb2312_glyph(code);
    uint8_t* d = plain_span(seg, off, 32);
    if (!d)
        put_glyph_bytes(g, layout, seg, off);
    else if (layout == Layout::RowPair)
        std::memcpy(d, g, 32);
    else
        split_halves(g, d);
}

void mark_started(uint16_t seg) { pokeb(seg, RESIDENT_START_FLAGS, uint8_t(peekb(seg, RESIDENT_START_FLAGS) | 1)); }

// Hooks vector n with fn(Regs&, FarAddr previous) at seg:off; fn gets the
// handler that was there before. A template, so that a call through the vector
// reaches the service with one indirection, not two: the glyph call is made for
// every character drawn.
template <typename Service>
void hook(uint8_t n, uint16_t seg, uint16_t off, const char* name, Service fn) {
    FarAddr previous = get_vector(n);
    FarAddr entry = register_native([previous, fn](Regs& r) { fn(r, previous); }, name, {seg, off});
    set_vector(n, entry);
}

// The system's memory, signed with its font character so that a segment noted
// before a power-off is not taken for it afterwards.
constexpr uint16_t RESIDENT_SIGNATURE = 0x0022;

uint16_t take_memory(char code, const char* name) {
    uint16_t seg = alloc_paragraphs(RESIDENT_PARAGRAPHS, name);
    pokeb(seg, RESIDENT_SIGNATURE, uint8_t(code));
    if (code) s_segments[uint8_t(code) & 0x7F] = seg;
    return seg;
}

uint16_t if_loaded(uint16_t seg, char code) {
    if (seg == 0 || native_name(FarAddr{seg, ENTRY}).empty() || peekb(seg, RESIDENT_SIGNATURE) != uint8_t(code))
        return 0;
    return seg;
}

// Where an INT 10h extension finds the caller's buffer.
enum class Buffer : uint8_t { BpBx, EsBx };

struct VideoExtension {
    uint8_t glyph_ah;
    Layout layout;
    Buffer buffer;
    uint16_t start_ax;  // 0: no start-up call of its own
};

// An INT 10h glyph extension of a Chinese card BIOS or DOS.
void load_video_extension(char code, const char* name, VideoExtension x) {
    uint16_t seg = take_memory(code, name);
    hook(0x10, seg, ENTRY, name, [seg, x](Regs& r, FarAddr previous) {
        // 12h is also the EGA alternate-select function: only a code with a lead
        // byte is a glyph request.
        bool glyph = r.ah() == x.glyph_ah && (x.glyph_ah != 0x12 || r.dh() >= 0xA1);
        if (glyph) {
            if (x.buffer == Buffer::BpBx) put_glyph(r.dx, x.layout, r.bp, r.bx);
            else put_glyph(r.dx, x.layout, r.es, r.bx);
        } else if (x.start_ax != 0 && r.ax == x.start_ax) {
            mark_started(seg);
        } else {
            far_call(previous, r);
        }
    });
}

// --- 长城286 CEGA: glyphs only in its glyph mode, and its own window clear ---

uint8_t cega_read(void*, uint16_t) { return s_cega_port; }
void cega_write(void*, uint16_t, uint8_t v) { s_cega_port = v; }

// INT 10h AH = 06h in the 16-colour graphics modes: scroll rows CH..DH, columns
// CL..DL up by AL text lines (0: clear), filling with colour BH.
void cega_scroll_up(const Regs& in) {
    Regs r = in;
    int cell_h = visible_height() == 350 ? 14 : 16;
    int rows = visible_height() / cell_h;
    int top = r.ch(), bottom = r.dh() < rows ? r.dh() : rows - 1;
    int left = r.cl(), right = r.dl() < 80 ? r.dl() : 79;
    if (top > bottom || left > right) return;
    int lines = r.al();
    if (lines == 0 || lines > bottom - top) lines = bottom - top + 1;
    uint8_t colour = r.bh() & 0x0F;
    int y0 = top * cell_h, y1 = (bottom + 1) * cell_h, shift = lines * cell_h;
    const int16_t x0 = int16_t(left * 8), width = int16_t((right - left + 1) * 8);
    shadow_copy(x0, int16_t(y0 + shift), x0, int16_t(y0), width, int16_t(y1 - y0 - shift), true);
    shadow_fill(x0, int16_t(y1 - shift), int16_t(x0 + width - 1), int16_t(y1 - 1));
    for (int y = y0; y < y1; ++y) {
        for (int col = left; col <= right; ++col) {
            uint16_t dst = uint16_t(y * 80 + col);
            for (int p = 0; p < 4; ++p) {
                uint8_t v = (colour >> p) & 1 ? 0xFF : 0x00;
                if (y + shift < y1) v = plane_byte(p, uint16_t((y + shift) * 80 + col));
                set_plane_byte(p, dst, v);
            }
        }
    }
}

void load_cega(char code, const char* name) {
    uint16_t seg = take_memory(code, name);
    s_cega_port = CEGA_TEXT_MODE;
    claim_port(CEGA_PORT, nullptr, cega_read, cega_write);
    hook(0x10, seg, ENTRY, name, [seg](Regs& r, FarAddr previous) {
        uint8_t mode = current_video_mode();
        if (r.ah() == 0x16 && s_cega_port == CEGA_GLYPH_MODE) {
            put_glyph(r.dx, Layout::HalfBlock, r.bp, r.bx);
        } else if (r.ax == 0x1700) {
            mark_started(seg);
        } else if (r.ah() == 0x06 && (mode == 0x10 || mode == 0x12)) {
            cega_scroll_up(r);
        } else {
            far_call(previous, r);
        }
    });
}

// --- Systems with interrupts of their own ---

// UCDOS style: AX = code, glyph in the system's own memory at ES:0000.
uint16_t load_own_memory_service(uint8_t n, char code, const char* name) {
    uint16_t seg = take_memory(code, name);
    hook(n, seg, ENTRY, name, [seg](Regs& r, FarAddr) {
        put_glyph(r.ax, Layout::HalfBlock, seg, RESIDENT_GLYPH);
        r.es = seg;
    });
    return seg;
}

// 联想 ASIC card: INT 66h, BL = 13h, AX = code, glyph to ES:DI, address in ES:SI.
void load_lenovo(char code, const char* name) {
    uint16_t seg = take_memory(code, name);
    hook(0x66, seg, ENTRY, name, [](Regs& r, FarAddr) {
        if (r.bl() != 0x13) return;  // functions of the card not modelled
        put_glyph(r.ax, Layout::RowPair, r.es, r.di);
        r.si = r.di;
    });
}

// 北大方正 Super PUC card: INT 16h AH = 80h, CL = 00h (16 x 16), DX = code, glyph
// to segment ES offset DS; AX = 2901h switches its keyboard on. The rest goes to
// the keyboard BIOS.
void load_super_puc(char code, const char* name) {
    uint16_t seg = take_memory(code, name);
    hook(0x16, seg, ENTRY, name, [seg](Regs& r, FarAddr previous) {
        if (r.ah() == 0x80) {
            if (r.cl() == 0x00) put_glyph(r.dx, Layout::HalfBlock, r.es, r.ds);
        } else if (r.ax == 0x2901) {
            mark_started(seg);
        } else {
            far_call(previous, r);
        }
    });
}

// 王码DOS 6.0: vector 60h locates the system; the far pointer at (vector offset +
// 100h) of its segment is the glyph routine, called with AX = DX = code and the
// buffer in ES:BX. INT 60h itself answers the same call.
void load_wangma6(char code, const char* name) {
    uint16_t seg = take_memory(code, name);
    auto glyph = [](Regs& r) { put_glyph(r.dx, Layout::RowPair, r.es, r.bx); };
    hook(0x60, seg, ENTRY, name, [glyph](Regs& r, FarAddr) { glyph(r); });
    FarAddr routine = register_native(glyph, std::string(name) + " glyph routine", {seg, WANGMA6_ROUTINE});
    pokew(seg, WANGMA6_POINTER, routine.off);
    pokew(seg, WANGMA6_POINTER + 2, routine.seg);
}

struct System {
    char code;
    const char* name;
};
constexpr std::array<System, 12> SYSTEMS = {{
    {'1', "\xB3\xA4\xB3\xC7" "386 CVGA"},  // 长城
    {'2', "\xC1\xAA\xCF\xEB ASIC"},        // 联想
    {'3', "\xCD\xF5\xC2\xEB" "DOS 5.0"},   // 王码
    {'4', "\xCF\xFE\xBE\xFC" "2.13H"},     // 晓军
    {'5', "CCDOS"},
    {'6', "UCDOS 2.01"},
    {'7', "\xB1\xB1\xB4\xF3\xB7\xBD\xD5\xFD Super PUC"},  // 北大方正
    {'8', "\xCD\xF5\xC2\xEB" "480"},                       // 王码
    {'9', "\xB3\xA4\xB3\xC7" "286 CEGA"},                  // 长城
    {'0', "\xB3\xA4\xB3\xC7\xD6\xC7\xC4\xDC" "ABC"},       // 长城智能
    {'A', "\xCD\xF5\xC2\xEB" "DOS 6.0"},                   // 王码
    {'a', "\xCD\xF5\xC2\xEB" "DOS 6.0"},                   // 王码
}};

}  // namespace

const char* chinese_system_name(char code) {
    for (const System& s : SYSTEMS)
        if (s.code == code) return s.name;
    return nullptr;
}

bool load_chinese_system(char code) {
    const char* name = chinese_system_name(code);
    if (!name) return false;
    switch (code) {
        case '1': load_video_extension(code, name, {0x16, Layout::HalfBlock, Buffer::BpBx, 0x1805}); break;
        case '2': load_lenovo(code, name); break;
        case '3': load_video_extension(code, name, {0x80, Layout::HalfBlock, Buffer::EsBx, 0}); break;
        case '4':
        case '5': load_video_extension(code, name, {0x12, Layout::RowPair, Buffer::BpBx, 0}); break;
        case '6': load_own_memory_service(0x6A, code, name); break;
        case '7': load_super_puc(code, name); break;
        case '8': load_video_extension(code, name, {0x80, Layout::RowPair, Buffer::EsBx, 0xF001}); break;
        case '9': load_cega(code, name); break;
        case '0': load_video_extension(code, name, {0x16, Layout::RowPair, Buffer::BpBx, 0}); break;
        default: load_wangma6(code, name); break;  // 'A', 'a'
    }
    return true;
}

void load_int7a_system() {
    s_int7a_segment = load_own_memory_service(0x7A, '\0', "INT 7Ah glyph service");
}

uint16_t chinese_system_segment(char code) {
    return chinese_system_name(code) ? if_loaded(s_segments[uint8_t(code) & 0x7F], code) : 0;
}
uint16_t int7a_system_segment() { return if_loaded(s_int7a_segment, '\0'); }

}  // namespace pc
