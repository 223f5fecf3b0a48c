#include <png.h>

#include <cstdio>
#include <memory>

#include "pc/vga.h"

namespace pc {

bool write_png_rgb(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                   std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) return fail("no picture");
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) return fail("cannot be written");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return fail("out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return fail("PNG encoding failed");
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t(y) * size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(f.get()) != 0) return fail("write failed");
    return true;
}

bool write_png(const std::string& path, std::string* error) {
    return write_png_rgb(path, render_rgb(), SCREEN_WIDTH, visible_height(), error);
}

}  // namespace pc
