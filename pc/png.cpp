// The screen as a PNG file, its chunks written here and its pixels packed by
// zlib. libpng would do the same through more code, and its archive brings in
// gamma routines that call pow: every run of a program would then load libm
// for code a palette picture never reaches.
#include <zlib.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "pc/vga.h"

namespace pc {

namespace {

bool fail(const std::string& path, const char* why, std::string* error) {
    if (error) *error = path + ": " + why;
    return false;
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Length, type, data and the CRC of type and data.
void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data, size_t size) {
    put_u32(out, uint32_t(size));
    const size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put_u32(out, uint32_t(crc32(0, out.data() + from, uInt(out.size() - from))));
}

// Sixteen colours are four bits a pixel with a palette, each row packed as the
// planes are read, so no whole picture is ever held. Long runs of one colour are
// what a text screen is made of: the fastest zlib level without row filters and
// a small hash packs them about as well as the slow default, in a fraction of
// the time and memory (a 4 KiB window: the pages of a bigger one cost more to
// touch than its longer matches save).
bool pack_rows(int height, std::vector<uint8_t>& packed) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 12, 1, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, deflateEnd);
    uint8_t row[1 + SCREEN_WIDTH / 2], out[4096];
    row[0] = 0;  // no filter
    for (int y = 0; y < height; ++y) {
        render_row_nibbles(y, row + 1);
        z.next_in = row;
        z.avail_in = sizeof row;
        const bool last = y + 1 == height;
        for (;;) {
            z.next_out = out;
            z.avail_out = sizeof out;
            const int r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END) return false;
            packed.insert(packed.end(), out, z.next_out);
            if (last ? r == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) break;
        }
    }
    return true;
}

}  // namespace

bool write_png(const std::string& path, std::string* error) {
    const int height = visible_height();
    if (height <= 0) return fail(path, "no picture", error);
    std::vector<uint8_t> packed;
    if (!pack_rows(height, packed)) return fail(path, "PNG encoding failed", error);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.reserve(packed.size() + 8 + 25 + 60 + 12 + 12);
    std::vector<uint8_t> header;
    put_u32(header, SCREEN_WIDTH);
    put_u32(header, uint32_t(height));
    // 4 bits a pixel, palette; deflate, no filter, no interlace.
    header.insert(header.end(), {4, 3, 0, 0, 0});
    put_chunk(file, "IHDR", header.data(), header.size());
    std::array<uint8_t, 48> palette{};
    const auto colours = visible_colours();
    for (size_t c = 0; c < 16; ++c)
        for (size_t k = 0; k < 3; ++k) palette[c * 3 + k] = colours[c][k];
    put_chunk(file, "PLTE", palette.data(), palette.size());
    put_chunk(file, "IDAT", packed.data(), packed.size());
    put_chunk(file, "IEND", nullptr, 0);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(path, "cannot be written", error);
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !written) return fail(path, "write failed", error);
    return true;
}

}  // namespace pc
