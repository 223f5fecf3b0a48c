// The screen written as a PNG: a 4-bit palette picture that holds exactly the
// pixels render_rgb gives.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/vga.h"

namespace {

struct Read {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<uint8_t> rgb;
};

// The file as libpng's simplified reader gives it in RGB, and its header.
bool read_back(const std::string& path, Read& out) {
    // The header is read in a first pass of its own, because the simplified reader below converts
    // to RGB and hides the stored bit depth and palette type.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below jumps back here with a non-zero value, so this branch
    // releases both structs and the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_get_IHDR(png, info, &out.width, &out.height, &out.bit_depth, &out.colour_type, nullptr, nullptr, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);

    png_image image;
    std::memset(&image, 0, sizeof image);
    // The simplified reader needs a zeroed struct with its version set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set before the buffer is sized, as PNG_IMAGE_SIZE depends on the format: 640 x 480 in RGB
    // takes 921,600 bytes.
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Every colour in stripes that change from row to row.
void draw_all_colours() {
    // In row 0, byte 5 sets planes 0 and 2 to F0h and the others to 0Fh: four pixels of colour 5,
    // then four of colour 10. The XOR with y varies this by row.
    for (int y = 0; y < 480; ++y)
        for (int xb = 0; xb < 80; ++xb)
            for (int p = 0; p < 4; ++p)
                pc::set_plane_byte(p, uint16_t(y * 80 + xb), uint8_t((((xb + y / 30) >> p) & 1) ? 0xF0 : 0x0F) ^ uint8_t(y));
}

class Png : public ::testing::Test {
protected:
    void SetUp() override {
        pc::reset_machine();
        // The process id keeps test programs running at the same time off each other's file.
        path_ = (std::filesystem::temp_directory_path() / ("zeb-png-" + std::to_string(::getpid()) + ".png")).string();
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(Png, APalettePictureWithExactlyTheScreensPixels) {
    struct Case {
        uint8_t mode;
        bool same_colour_twice;
        bool blanked;
        bool noise = false;  // packs to far more than a few KiB
    } cases[] = {{0x12, false, false}, {0x10, false, false}, {0x12, true, false}, {0x12, false, true},
                 {0x12, false, false, true}};
    for (const Case& c : cases) {
        pc::Regs r;
        r.ax = c.mode;
        // The mode set comes before drawing because it clears the planes; it also undoes the
        // palette and blanking of the previous case.
        pc::int86(0x10, r);
        draw_all_colours();
        uint32_t seed = 12345;
        if (c.noise)
            for (uint32_t off = 0; off < 480 * 80; ++off)
                for (int p = 0; p < 4; ++p) {
                    // A xorshift step from a fixed non-zero seed, so the noise is the same on each
                    // run.
                    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
                    pc::set_plane_byte(p, uint16_t(off), uint8_t(seed));
                }
        if (c.same_colour_twice || c.blanked) {
            (void)pc::inp(0x3DA);
            // The status read above makes this write an index. With bit 5 clear it blanks the
            // display, and only then does palette register 3 take the next value.
            pc::outp(0x3C0, 0x03);
            pc::outp(0x3C0, 0x3F);  // colour 3 shows white, as colour 15 does
            // An index with bit 5 set turns the display on again; without it the expected picture
            // is black.
            if (!c.blanked) pc::outp(0x3C0, 0x20);
        }
        std::string error;
        ASSERT_TRUE(pc::write_png(path_, &error)) << error;
        Read got;
        ASSERT_TRUE(read_back(path_, got));
        EXPECT_EQ(got.colour_type, PNG_COLOR_TYPE_PALETTE) << int(c.mode);
        EXPECT_EQ(got.bit_depth, 4);
        EXPECT_EQ(got.width, 640u);
        EXPECT_EQ(got.height, png_uint_32(pc::visible_height()));
        EXPECT_TRUE(got.rgb == pc::render_rgb()) << "mode " << int(c.mode) << " blanked " << c.blanked
                                               << " noise " << c.noise;
    }
}

TEST_F(Png, AFileThatCannotBeWrittenSaysSo) {
    std::string error;
    EXPECT_FALSE(pc::write_png("/nonexistent-folder/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
}

}  // namespace
