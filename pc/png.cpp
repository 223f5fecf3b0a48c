#include <png.h>

#include <cstdio>
#include <memory>

#include "pc/vga.h"

namespace pc {

namespace {

bool fail(const std::string& path, const char* why, std::string* error) {
    if (error) *error = path + ": " + why;
    return false;
}

// Opens path for writing and runs encode(png, info) under libpng's error handling.
template <typename Encode>
bool write_with(const std::string& path, std::string* error, Encode encode) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) return fail(path, "cannot be written", error);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return fail(path, "out of memory", error);
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return fail(path, "PNG encoding failed", error);
    }
    png_init_io(png, f.get());
    encode(png, info);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(f.get()) != 0) return fail(path, "write failed", error);
    return true;
}

}  // namespace

bool write_png_rgb(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                   std::string* error) {
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3)
        return fail(path, "no picture", error);
    return write_with(path, error, [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t(y) * size_t(width) * 3));
    });
}

// Sixteen colours are four bits a pixel with a palette, each row packed as the
// planes are read, so no whole picture is ever held. Long runs of one colour are
// what a text screen is made of: the fastest zlib level without row filters and
// a small hash packs them about as well as the slow default, in a fraction of
// the time and memory (a 4 KiB window: the pages of a bigger one cost more to
// touch than its longer matches save).
bool write_png(const std::string& path, std::string* error) {
    const int height = visible_height();
    if (height <= 0) return fail(path, "no picture", error);
    const auto colours = visible_colours();
    return write_with(path, error, [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, png_uint_32(SCREEN_WIDTH), png_uint_32(height), 4, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[16];
        for (int c = 0; c < 16; ++c)
            palette[c] = png_color{colours[size_t(c)][0], colours[size_t(c)][1], colours[size_t(c)][2]};
        png_set_PLTE(png, info, palette, 16);
        png_set_compression_level(png, 1);
        png_set_compression_mem_level(png, 1);
        png_set_compression_window_bits(png, 12);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png, info);
        uint8_t row[SCREEN_WIDTH / 2];
        for (int y = 0; y < height; ++y) {
            render_row_nibbles(y, row);
            png_write_row(png, row);
        }
    });
}

}  // namespace pc
