// The EGA/VGA adapter as the host sees it: what is on the screen.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

constexpr int SCREEN_WIDTH = 640;
constexpr uint32_t PLANE_SIZE = 65536;

// Height of the visible screen in the current mode (350 or 480).
int visible_height();
uint8_t current_video_mode();

// Colour index (0..15) of pixel (x, y) straight from the planes, for tests.
uint8_t pixel_at(int x, int y);
// One plane byte, bypassing the CPU path (no latch load), for tests.
uint8_t plane_byte(int plane, uint16_t offset);
void set_plane_byte(int plane, uint16_t offset, uint8_t v);

// Register values as the adapter holds them (tests check the rest state).
uint8_t gc_register(uint8_t index);
uint8_t seq_register(uint8_t index);
uint8_t attr_register(uint8_t index);
bool display_enabled();
uint32_t latches();  // plane p in bits 8p..8p+7

// Visible lines as colour indices 0..15, one byte a pixel, and the RGB each
// index shows through palette registers and DAC (all black while blanked).
struct Picture16 {
    int width = 0, height = 0;
    std::vector<uint8_t> index;
    std::array<std::array<uint8_t, 3>, 16> colours{};
};
Picture16 render_indexed();
// The RGB each colour index shows now (render_indexed's colours).
std::array<std::array<uint8_t, 3>, 16> visible_colours();
// Visible line y as SCREEN_WIDTH / 2 bytes, two indices a byte, the left pixel
// in the high nibble (a 4-bit PNG row); all zero while blanked.
void render_row_nibbles(int y, uint8_t* out);
// Visible lines through palette registers and DAC: width × height × RGB.
std::vector<uint8_t> render_rgb();
// Writes the visible lines as a 4-bit palette PNG (the pixels of render_rgb());
// false with a reason on failure.
bool write_png(const std::string& path, std::string* error = nullptr);

}  // namespace pc
