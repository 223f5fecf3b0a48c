// The font files the resident programs read their glyphs from: the built-in
// ones, or the user's own of the same layouts.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/resident.h"
#include "tools/fontdata.h"

namespace pc {

namespace {

std::vector<uint8_t> s_gb2312;  // empty: built-in, read from the compiled tables
std::vector<uint8_t> s_ascii;   // empty: built-in
// One all-zero 16x16 glyph, two bytes a row. GB2312 lookups without a glyph point here, so callers
// need no null check.
const uint8_t s_blank[32] = {};

std::string size_error(const char* what, const std::string& source, size_t size, uint32_t want) {
    return std::string(what) + " " + source + " has " + std::to_string(size) + " bytes, not " +
           std::to_string(want);
}

// The size is checked before anything is stored, so a refused font leaves the current one in use.
// The bytes are copied; the caller keeps its buffer.
std::string take(std::vector<uint8_t>& font, const char* what, const std::string& source, const uint8_t* bytes,
                 size_t size, uint32_t want) {
    if (size != want) return size_error(what, source, size, want);
    font.assign(bytes, bytes + size);
    return {};
}

// Reads at most want + 1 bytes: enough to tell a wrong size without reading a huge file.
std::string read_file(const std::string& path, uint32_t want, const char* what, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string("cannot read ") + what + " " + path + ": " + std::strerror(errno);
    out.resize(size_t(want) + 1);
    size_t got = std::fread(out.data(), 1, out.size(), f);
    // errno is saved before fclose, which may overwrite it.
    int err = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (err) return std::string("cannot read ") + what + " " + path + ": " + std::strerror(err);
    out.resize(got);
    return {};
}

// Loads into a local vector and moves it in only after the read and the size check succeed; on an
// error the font in use stays.
std::string use_file(std::vector<uint8_t>& font, const char* what, const std::string& path, uint32_t want) {
    std::vector<uint8_t> bytes;
    std::string err = read_file(path, want, what, bytes);
    if (!err.empty()) return err;
    if (bytes.size() != want) {
        // The read stops at want + 1 bytes, so the true size of a larger file is unknown and the
        // message gives only the limit.
        if (bytes.size() > want) return std::string(what) + " " + path + " is larger than " + std::to_string(want) + " bytes";
        return size_error(what, path, bytes.size(), want);
    }
    font = std::move(bytes);
    return {};
}

constexpr const char* GB2312_WHAT = "16x16 GB2312 font file";
constexpr const char* ASCII_WHAT = "8x16 ASCII font file";

}  // namespace

std::string use_gb2312_font(const uint8_t* bytes, size_t size) {
    return take(s_gb2312, "16x16 GB2312 font", "given", bytes, size, GB2312_FONT_BYTES);
}
std::string use_ascii_font(const uint8_t* bytes, size_t size) {
    return take(s_ascii, "8x16 ASCII font", "given", bytes, size, ASCII_FONT_BYTES);
}
std::string use_gb2312_font_file(const std::string& path) {
    return use_file(s_gb2312, GB2312_WHAT, path, GB2312_FONT_BYTES);
}
std::string use_ascii_font_file(const std::string& path) { return use_file(s_ascii, ASCII_WHAT, path, ASCII_FONT_BYTES); }

// Empty vectors are what the glyph lookups test for. Pointers handed out from a loaded font must
// not be used after this.
void use_builtin_fonts() {
    s_gb2312.clear();
    s_ascii.clear();
}

const uint8_t* gb2312_glyph(uint16_t code) {
    unsigned lead = code >> 8, trail = code & 0xFF;
    if (lead < 0xA1 || lead > 0xFE || trail < 0xA1 || trail > 0xFE) return s_blank;
    // Rows of 94 cells: B0A1h gives 15 * 94 + 0 = 1410, which in a loaded font starts at byte 1410
    // * 32 = 45120.
    const uint32_t cell = (lead - 0xA1) * 94 + (trail - 0xA1);
    if (s_gb2312.empty()) {
        const uint8_t* g = fontdata::gb2312_cell(cell);
        return g ? g : s_blank;
    }
    return s_gb2312.data() + cell * 32;
}

const uint8_t* ascii_glyph(uint8_t ch) {
    const uint8_t* font = s_ascii.empty() ? fontdata::ascii_font() : s_ascii.data();
    // Sixteen bytes a glyph, one per pixel row: 'A' (41h) starts at byte 1040.
    return font + ch * 16;
}

}  // namespace pc
