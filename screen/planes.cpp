// Plane drawing primitives. Each programs the graphics controller and the
// sequencer through their ports, touches video memory only through CPU reads
// and writes of segment A000h, and puts the registers back at rest.
#include "screen/planes.h"

#include "pc/pc.h"
#include "screen/dots.h"

namespace {

using pc::GC_DATA, pc::GC_INDEX, pc::SEQ_DATA, pc::SEQ_INDEX;
using pc::GC_BIT_MASK, pc::GC_ENABLE_SET_RESET, pc::GC_READ_MAP, pc::GC_ROTATE, pc::GC_SET_RESET, pc::SEQ_MAP_MASK;

constexpr uint16_t ROW_BYTES = 80;

void gc(uint8_t index, uint8_t value) {
    pc::outp(GC_INDEX, index);
    pc::outp(GC_DATA, value);
}
void seq(uint8_t index, uint8_t value) {
    pc::outp(SEQ_INDEX, index);
    pc::outp(SEQ_DATA, value);
}
// Per-byte bit masks: the index is selected once, then only the data port is written.
void select_bit_mask() { pc::outp(GC_INDEX, GC_BIT_MASK); }
void bit_mask(uint8_t mask) { pc::outp(GC_DATA, mask); }

uint8_t vread(uint16_t off) { return pc::peekb(pc::VIDEO_SEG, off); }
void vwrite(uint16_t off, uint8_t v) { pc::pokeb(pc::VIDEO_SEG, off, v); }
// Loads the latches from the destination, then writes: masked-off bits keep their pixels.
void latched_write(uint16_t off, uint8_t v) {
    (void)vread(off);
    vwrite(off, v);
}

// A pixel span x1..x2 of one row cut into the byte sections the fills walk:
// a partial left byte, whole bytes, a partial right byte.
struct ByteSpan {
    bool has_left = false;
    uint16_t left_byte = 0;
    uint8_t left_mask = 0;
    uint16_t whole_byte = 0;
    uint16_t whole_count = 0;
    bool has_right = false;
    uint16_t right_byte = 0;
    uint8_t right_mask = 0;
};

ByteSpan split_span(int16_t x1, int16_t x2) {
    ByteSpan s;
    if ((x1 & 7) != 0) {
        s.has_left = true;
        s.left_byte = uint16_t(x1 >> 3);
        s.left_mask = uint8_t(0xFF >> (x1 & 7));
        int16_t next = int16_t(((x1 >> 3) + 1) * 8);
        int16_t short_by = int16_t(next - 1 - x2);
        if (short_by > 0) {  // the whole span lies in this byte
            s.left_mask = uint8_t(s.left_mask & ~((1u << short_by) - 1));
            return s;
        }
        x1 = next;
        if (x2 < x1) return s;
    }
    s.whole_byte = uint16_t(x1 >> 3);
    s.whole_count = uint16_t((x2 - x1 + 1) >> 3);
    if (((x2 + 1) & 7) != 0) {
        s.has_right = true;
        s.right_byte = uint16_t(x2 >> 3);
        s.right_mask = uint8_t(~(0xFF >> ((x2 + 1) & 7)));
    }
    return s;
}

void order(int16_t& a, int16_t& b) {
    if (b < a) {
        int16_t t = a;
        a = b;
        b = t;
    }
}

uint16_t row_offset(int16_t y) { return uint16_t(y * ROW_BYTES); }

// One destination byte of copy_rect, written in the part `part` of it.
void copy_part(uint16_t dst, uint8_t edge, uint8_t part, uint8_t source) {
    uint8_t mask = uint8_t(edge & part);
    if (!mask) return;  // no pixel of this part belongs to the span
    bit_mask(mask);
    latched_write(dst, source);
}

}  // namespace

void fill_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t pattern, int16_t colour) {
    pc::shadow_fill(x1, y1, x2, y2);
    fill_rect_dots(x1, y1, x2, y2, pattern, colour);
}

void hline(int16_t x1, int16_t x2, int16_t y, int16_t style, int16_t colour) {
    hline_dots(x1, x2, y, style, colour);
    if (x2 >= x1 && HLINE_STYLES[style & 7]) pc::shadow_line(x1, y, x2, int16_t(y + ((style & 7) > 4)));
}

void vline(int16_t x, int16_t y1, int16_t y2, int16_t style, int16_t colour) {
    vline_dots(x, y1, y2, style, colour);
    if (VLINE_STYLES[style & 7]) pc::shadow_line(x, y1, int16_t(x + ((style & 7) > 4)), y2);
}

void fill_rect_dots(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t pattern, int16_t colour) {
    order(x1, x2);
    order(y1, y2);
    const uint8_t p = ror8(FILL_PATTERNS[pattern & 7], unsigned(y1 & 7));
    const int16_t rows = int16_t(y2 - y1 + 1);
    const uint16_t top = row_offset(y1);

    // Set/reset from the colour, enabled where the colour bit is 0: a written 1
    // gives the colour, a written 0 gives colour 0.
    gc(GC_SET_RESET, uint8_t(colour));
    gc(GC_ENABLE_SET_RESET, uint8_t(~colour));
    seq(SEQ_MAP_MASK, 0x0F);

    const ByteSpan s = split_span(x1, x2);
    auto edge = [&](uint16_t byte, uint8_t mask) {
        gc(GC_BIT_MASK, mask);
        uint16_t off = uint16_t(top + byte);
        uint8_t pat = p;
        for (int16_t i = 0; i < rows; ++i) {
            latched_write(off, pat);
            pat = ror8(pat, 1);
            off = uint16_t(off + ROW_BYTES);
        }
    };
    if (s.has_left) edge(s.left_byte, s.left_mask);
    if (s.whole_count) {
        gc(GC_BIT_MASK, 0xFF);
        uint16_t off = uint16_t(top + s.whole_byte);
        uint8_t pat = p;
        for (int16_t i = 0; i < rows; ++i) {
            pc::fill_video(off, pat, s.whole_count);
            pat = ror8(pat, 1);
            off = uint16_t(off + ROW_BYTES);
        }
    }
    if (s.has_right) edge(s.right_byte, s.right_mask);

    gc(GC_BIT_MASK, 0xFF);
    gc(GC_ENABLE_SET_RESET, 0x00);
}

void hline_dots(int16_t x1, int16_t x2, int16_t y, int16_t style, int16_t colour) {
    if (x2 < x1) return;  // callers keep x1 <= x2; a reversed span draws nothing
    style = int16_t(style & 7);
    const uint8_t p = HLINE_STYLES[style];
    const bool thick = style > 4;

    gc(GC_SET_RESET, uint8_t(colour));
    gc(GC_ENABLE_SET_RESET, 0x0F);
    seq(SEQ_MAP_MASK, 0x0F);

    uint16_t off = uint16_t(row_offset(y) + (x1 >> 3));
    int16_t count = int16_t(x2 - x1 + 1);
    select_bit_mask();
    // Every written bit takes the colour, so the data byte does not matter.
    auto put = [&](uint8_t mask) {
        bit_mask(mask);
        latched_write(off, 0xFF);
        if (thick) latched_write(uint16_t(off + ROW_BYTES), 0xFF);
    };
    if ((x1 & 7) != 0) {
        uint8_t mask = uint8_t(0xFF >> (x1 & 7));
        count = int16_t(count + (x1 & 7) - 8);
        if (count < 0) {  // the line ends inside this byte
            mask = uint8_t(mask & ~((1u << -count) - 1));
            count = 0;
        }
        put(uint8_t(mask & p));
        off = uint16_t(off + 1);
    }
    for (int16_t i = 0; i < count / 8; ++i) {
        put(p);
        off = uint16_t(off + 1);
    }
    if (count % 8 != 0) put(uint8_t(~(0xFF >> (count % 8)) & p));

    gc(GC_BIT_MASK, 0xFF);
    gc(GC_ENABLE_SET_RESET, 0x00);
}

void vline_dots(int16_t x, int16_t y1, int16_t y2, int16_t style, int16_t colour) {
    order(y1, y2);
    style = int16_t(style & 7);
    const unsigned width = style <= 4 ? 1 : 2;
    const uint16_t column = uint16_t((width == 1 ? 0x80 : 0xC0) << 8) >> (x & 7);
    const uint8_t high = uint8_t(column >> 8);
    const uint8_t low = uint8_t(column);  // spill into the next byte
    uint8_t q = ror8(VLINE_STYLES[style], unsigned(x & 7));
    q = ror8(q, width * unsigned(y1 & 7));

    uint16_t off = uint16_t(row_offset(y1) + (x >> 3));
    gc(GC_SET_RESET, uint8_t(colour));
    gc(GC_ENABLE_SET_RESET, 0x0F);
    seq(SEQ_MAP_MASK, 0x0F);

    select_bit_mask();
    for (int16_t y = y1; y <= y2; ++y) {
        bit_mask(uint8_t(high & q));
        latched_write(off, 0xFF);
        bit_mask(uint8_t(low & q));
        latched_write(uint16_t(off + 1), 0xFF);
        q = ror8(q, width);
        off = uint16_t(off + ROW_BYTES);
    }

    gc(GC_BIT_MASK, 0xFF);
    gc(GC_ENABLE_SET_RESET, 0x00);
}

void xor_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    pc::shadow_invert(x1, y1, x2, y2);
    order(x1, x2);
    order(y1, y2);
    const int16_t rows = int16_t(y2 - y1 + 1);
    const uint16_t top = row_offset(y1);
    const ByteSpan s = split_span(x1, x2);

    // Reading returns one plane's bits, so the inversion is done plane by plane.
    auto invert = [&](uint16_t byte, uint16_t count) {
        uint16_t row = uint16_t(top + byte);
        for (int16_t i = 0; i < rows; ++i) {
            for (uint16_t b = 0; b < count; ++b) {
                uint16_t off = uint16_t(row + b);
                vwrite(off, uint8_t(~vread(off)));
            }
            row = uint16_t(row + ROW_BYTES);
        }
    };
    for (int plane = 3; plane >= 0; --plane) {
        seq(SEQ_MAP_MASK, uint8_t(1u << plane));
        gc(GC_READ_MAP, uint8_t(plane));
        if (s.has_left) {
            gc(GC_BIT_MASK, s.left_mask);
            invert(s.left_byte, 1);
        }
        if (s.whole_count) {
            gc(GC_BIT_MASK, 0xFF);
            invert(s.whole_byte, s.whole_count);
        }
        if (s.has_right) {
            gc(GC_BIT_MASK, s.right_mask);
            invert(s.right_byte, 1);
        }
    }

    gc(GC_BIT_MASK, 0xFF);
    gc(GC_ENABLE_SET_RESET, 0x00);
    seq(SEQ_MAP_MASK, 0x0F);
}

void copy_rect(int16_t src_x, int16_t src_y, int16_t dst_x, int16_t dst_y, int16_t width, int16_t height,
               RasterOp op) {
    if (width <= 0 || height <= 0) return;  // nothing to move
    pc::shadow_copy(src_x, src_y, dst_x, dst_y, width, height, (op & 3) == ROP_REPLACE);
    const unsigned r = unsigned(dst_x - src_x) & 7;
    gc(GC_ROTATE, uint8_t(r + 8 * unsigned(op & 3)));

    // Destination span and its edge masks.
    const int16_t dst_end = int16_t(dst_x + width);  // one past the last pixel
    const uint16_t first_db = uint16_t(dst_x >> 3);
    const uint16_t last_db = uint16_t((dst_end - 1) >> 3);
    uint8_t left_edge = uint8_t(0xFF >> (dst_x & 7));
    uint8_t right_edge = (dst_end & 7) ? uint8_t(~(0xFF >> (dst_end & 7))) : uint8_t(0xFF);
    if (first_db == last_db) left_edge = right_edge = uint8_t(left_edge & right_edge);
    auto edge_of = [&](uint16_t db) -> uint8_t {
        return db == first_db ? left_edge : db == last_db ? right_edge : uint8_t(0xFF);
    };
    // The adapter rotates right by r: a source byte lands in the low part of one
    // destination byte and the high part of the byte to its right.
    const uint8_t high = uint8_t(~(0xFF >> r));
    const uint8_t low = uint8_t(0xFF >> r);

    // Travel so that overlapping source bytes are read before they are overwritten.
    const bool upward = src_y < dst_y;
    const bool leftward = src_y == dst_y && src_x < dst_x;
    const int16_t first_src_row = upward ? int16_t(src_y + height - 1) : src_y;
    const int16_t first_dst_row = upward ? int16_t(dst_y + height - 1) : dst_y;
    const uint16_t step = upward ? uint16_t(-ROW_BYTES) : ROW_BYTES;
    const int16_t src_last_x = int16_t(src_x + width - 1);
    const int16_t dst_last_x = int16_t(dst_end - 1);

    auto row_left_to_right = [&](uint16_t src_row, uint16_t dst_row) {
        uint16_t sb = uint16_t(src_row + (src_x >> 3));
        uint16_t db = first_db;
        uint8_t last = vread(sb);
        if ((src_x & 7) > (dst_x & 7)) {
            copy_part(uint16_t(dst_row + db), edge_of(db), high, last);
            last = vread(++sb);
        }
        copy_part(uint16_t(dst_row + db), edge_of(db), low, last);
        while (db != last_db) {
            ++db;
            copy_part(uint16_t(dst_row + db), edge_of(db), high, last);
            last = vread(++sb);
            copy_part(uint16_t(dst_row + db), edge_of(db), low, last);
        }
    };
    auto row_right_to_left = [&](uint16_t src_row, uint16_t dst_row) {
        uint16_t sb = uint16_t(src_row + (src_last_x >> 3));
        uint16_t db = last_db;
        uint8_t last = vread(sb);
        if ((src_last_x & 7) <= (dst_last_x & 7)) {
            copy_part(uint16_t(dst_row + db), edge_of(db), low, last);
            last = vread(--sb);
        }
        copy_part(uint16_t(dst_row + db), edge_of(db), high, last);
        while (db != first_db) {
            --db;
            copy_part(uint16_t(dst_row + db), edge_of(db), low, last);
            last = vread(--sb);
            copy_part(uint16_t(dst_row + db), edge_of(db), high, last);
        }
    };

    for (int plane = 3; plane >= 0; --plane) {
        seq(SEQ_MAP_MASK, uint8_t(1u << plane));
        gc(GC_READ_MAP, uint8_t(plane));  // CPU reads now return this plane
        select_bit_mask();
        uint16_t src_row = row_offset(first_src_row);
        uint16_t dst_row = row_offset(first_dst_row);
        for (int16_t i = 0; i < height; ++i) {
            if (leftward)
                row_right_to_left(src_row, dst_row);
            else
                row_left_to_right(src_row, dst_row);
            src_row = uint16_t(src_row + step);
            dst_row = uint16_t(dst_row + step);
        }
    }

    gc(GC_ROTATE, 0x00);
    gc(GC_BIT_MASK, 0xFF);
    seq(SEQ_MAP_MASK, 0x0F);
}
