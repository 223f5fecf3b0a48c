#include "fonts/font_source.h"

#include "pc/pc.h"

namespace {

constexpr uint16_t ROW_PAIR_STEP = 2, ROW_PAIR_HALF = 1;
constexpr uint16_t HALF_BLOCK_STEP = 1, HALF_BLOCK_HALF = 16;

const FontSource INITIAL_SOURCE = {{}, HALF_BLOCK_STEP, HALF_BLOCK_HALF, {}, fetch_glyph_int6a, {}};

// The buffer a system writes into must be reachable by segment:offset.
pc::FarAddr glyph_buffer() {
    if (g_font_source.glyph_buffer.seg == 0) g_font_source.glyph_buffer = {pc::alloc_paragraphs(2, "glyph buffer"), 0};
    return g_font_source.glyph_buffer;
}

void took(pc::FarAddr glyph, uint16_t row_step, uint16_t half_offset) {
    g_font_source.glyph = glyph;
    g_font_source.row_step = row_step;
    g_font_source.half_offset = half_offset;
}
void took_row_pair(pc::FarAddr glyph) { took(glyph, ROW_PAIR_STEP, ROW_PAIR_HALF); }
void took_half_block(pc::FarAddr glyph) { took(glyph, HALF_BLOCK_STEP, HALF_BLOCK_HALF); }

// INT 10h AH = 16h or 12h: AL = trail byte, DX = code, buffer in BP:BX.
pc::FarAddr int10h_bp_bx(uint8_t ah, uint16_t code) {
    pc::FarAddr buf = glyph_buffer();
    pc::Regs r;
    r.ah() = ah;
    r.al() = uint8_t(code);
    r.dx = code;
    r.bp = buf.seg;
    r.bx = buf.off;
    pc::int86(0x10, r);
    return {r.bp, r.bx};
}

// INT 10h AH = 80h, AL = 00h: DX = code, buffer in ES:BX.
pc::FarAddr int10h80(uint16_t code) {
    pc::FarAddr buf = glyph_buffer();
    pc::Regs r;
    r.ah() = 0x80;
    r.al() = 0x00;
    r.dx = code;
    r.es = buf.seg;
    r.bx = buf.off;
    pc::int86(0x10, r);
    return {r.es, r.bx};
}

// INT 6Ah / 7Ah: AX = code; the glyph is at ES:0000 of the system's memory.
pc::FarAddr own_memory_call(uint8_t n, uint16_t code) {
    pc::Regs r;
    r.ax = code;
    pc::int86(n, r);
    return {r.es, 0x0000};
}

}  // namespace

FontSource g_font_source = INITIAL_SOURCE;

void reset_font_source() { g_font_source = INITIAL_SOURCE; }

void fetch_glyph_int10h16_halves(uint16_t code) { took_half_block(int10h_bp_bx(0x16, code)); }

void fetch_glyph_int66(uint16_t code) {
    pc::FarAddr buf = glyph_buffer();
    pc::Regs r;
    r.ax = code;
    r.bl() = 0x13;
    r.es = buf.seg;
    r.di = buf.off;
    r.si = buf.off;
    pc::int86(0x66, r);
    took_row_pair({r.es, r.si});
}

void fetch_glyph_int10h80_halves(uint16_t code) { took_half_block(int10h80(code)); }
void fetch_glyph_int10h12(uint16_t code) { took_row_pair(int10h_bp_bx(0x12, code)); }
void fetch_glyph_int6a(uint16_t code) { took_half_block(own_memory_call(0x6A, code)); }

void fetch_glyph_int16h80(uint16_t code) {
    pc::FarAddr buf = glyph_buffer();
    pc::Regs r;
    r.ah() = 0x80;
    r.al() = 0x00;
    r.cl() = 0x00;
    r.dx = code;
    r.es = buf.seg;
    r.bx = buf.off;
    r.ds = buf.off;  // the card takes the offset in DS; the program's DS is untouched outside this call
    pc::int86(0x16, r);
    took_half_block({r.es, r.ds});
}

void fetch_glyph_int10h80_rows(uint16_t code) { took_row_pair(int10h80(code)); }

void fetch_glyph_int10h16_port2dd(uint16_t code) {
    pc::outp(pc::CEGA_PORT, pc::CEGA_GLYPH_MODE);  // the card answers glyph calls only in this mode
    pc::FarAddr glyph = int10h_bp_bx(0x16, code);
    pc::outp(pc::CEGA_PORT, pc::CEGA_TEXT_MODE);
    took_half_block(glyph);
}

void fetch_glyph_int10h16_rows(uint16_t code) { took_row_pair(int10h_bp_bx(0x16, code)); }

void fetch_glyph_int60_entry(uint16_t code) {
    pc::FarAddr buf = glyph_buffer();
    pc::Regs r;
    r.ax = code;
    r.dx = code;
    r.es = buf.seg;
    r.bx = buf.off;
    pc::far_call(g_font_source.far_entry, r);
    took_row_pair({r.es, r.bx});
}

void fetch_glyph_int7a(uint16_t code) { took_half_block(own_memory_call(0x7A, code)); }

void select_font_source(int16_t code) {
    FetchGlyph fetch;
    switch (code) {
        case '1': fetch = fetch_glyph_int10h16_halves; break;
        case '2': fetch = fetch_glyph_int66; break;
        case '3': fetch = fetch_glyph_int10h80_halves; break;
        case '4':
        case '5': fetch = fetch_glyph_int10h12; break;
        case '6': fetch = fetch_glyph_int6a; break;
        case '7': fetch = fetch_glyph_int16h80; break;
        case '8': fetch = fetch_glyph_int10h80_rows; break;
        case '9': fetch = fetch_glyph_int10h16_port2dd; break;
        case '0': fetch = fetch_glyph_int10h16_rows; break;
        case 'a':
        case 'A': {
            fetch = fetch_glyph_int60_entry;
            // Both words of each pointer as one pair: nothing may change them between the reads.
            pc::disable();
            uint16_t vec_off = pc::peekw(0, 0x60 * 4);
            uint16_t vec_seg = pc::peekw(0, 0x60 * 4 + 2);
            uint16_t entry_off = pc::peekw(vec_seg, uint16_t(vec_off + 0x100));
            uint16_t entry_seg = pc::peekw(vec_seg, uint16_t(vec_off + 0x102));
            pc::enable();
            g_font_source.far_entry = {entry_seg, entry_off};
            break;
        }
        default: return;
    }
    g_font_source.fetch = fetch;
    g_font_source.glyph_buffer = {};  // a fresh one for this machine
    glyph_buffer();
}
