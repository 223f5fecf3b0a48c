// Build-time generator of the compiled-in fonts.
//
//   fontgen <unifont.hex> <out.cpp>
//
// Makes the 16 x 16 GB2312 font (94 x 94 cells, row-pair layout, 32 bytes a glyph)
// and the 8 x 16 code page 437 font from GNU Unifont, and writes them as a C++
// source. The GB2312 table is stored sparsely (a presence bitmap and the non-blank
// glyphs only); fontdata.cpp expands it to the classic file layout. The Unicode
// character of each GB2312 code goes along, for the hosts' text conversion.
#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Bitmap = std::array<uint8_t, 32>;  // row-pair, 16 rows of 16 dots

struct Unifont {
    std::unordered_map<uint32_t, Bitmap> glyphs;  // 16 columns, narrow ones centred
    std::unordered_map<uint32_t, std::array<uint8_t, 16>> narrow;
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "fontgen: %s\n", why.c_str());
    std::exit(1);
}

Unifont read_unifont(const char* path) {
    std::ifstream in(path);
    if (!in) fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
    Unifont u;
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        if (line.empty() || line[0] == '#') continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) fail(std::string(path) + ":" + std::to_string(lineno) + ": no colon");
        uint32_t cp = uint32_t(std::strtoul(line.substr(0, colon).c_str(), nullptr, 16));
        std::string hex = line.substr(colon + 1);
        while (!hex.empty() && (hex.back() == '\r' || hex.back() == ' ')) hex.pop_back();
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
            if (hi < 0 || lo < 0) fail(std::string(path) + ":" + std::to_string(lineno) + ": bad hex");
            bytes.push_back(uint8_t(hi * 16 + lo));
        }
        Bitmap b{};
        if (bytes.size() == 16) {
            std::array<uint8_t, 16> n{};
            for (int r = 0; r < 16; ++r) {
                n[r] = bytes[r];
                // Centred: four blank columns either side.
                b[2 * r] = uint8_t(bytes[r] >> 4);
                b[2 * r + 1] = uint8_t(bytes[r] << 4);
            }
            u.narrow[cp] = n;
        } else if (bytes.size() == 32) {
            std::memcpy(b.data(), bytes.data(), 32);
        } else {
            continue;  // other sizes do not occur in plane 0
        }
        u.glyphs[cp] = b;
    }
    return u;
}

// Unicode scalar of a byte sequence in `charset`, or 0 when it has none.
uint32_t to_unicode(iconv_t cd, const char* bytes, size_t len) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[4];
    std::memcpy(in, bytes, len);
    char* inp = in;
    size_t inleft = len;
    unsigned char out[8];
    char* outp = reinterpret_cast<char*>(out);
    size_t outleft = sizeof out;
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == size_t(-1) || inleft != 0) return 0;
    if (sizeof out - outleft != 4) return 0;  // one character exactly
    return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
}

iconv_t open_to_utf32(const char* from) {
    iconv_t cd = iconv_open("UTF-32LE", from);
    if (cd == iconv_t(-1)) fail(std::string("iconv cannot convert ") + from + ": " + std::strerror(errno));
    return cd;
}

// The picture characters code page 437 shows for the control codes.
constexpr std::array<uint16_t, 32> CP437_LOW = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr uint16_t CP437_7F = 0x2302;  // house

void write_bytes(FILE* f, const char* name, const std::vector<uint8_t>& v) {
    // A string literal compiles far faster than a braced list of numbers.
    std::fprintf(f, "extern const unsigned char %s[%zu];\nconst unsigned char %s[%zu] =\n\"", name, v.size() + 1,
                 name, v.size() + 1);
    int col = 0;
    for (uint8_t c : v) {
        if (col >= 120) {
            std::fputs("\"\n\"", f);
            col = 0;
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            std::fputc(c, f);
            col += 1;
        } else {
            std::fprintf(f, "\\%03o", c);
            col += 4;
        }
    }
    std::fputs("\";\n", f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: fontgen <unifont.hex> <out.cpp>");
    Unifont u = read_unifont(argv[1]);

    // GB2312: rows and cells A1h..FEh.
    iconv_t gb = open_to_utf32("GB2312");
    std::vector<uint8_t> present((94 * 94 + 7) / 8, 0);
    std::vector<uint8_t> glyphs;
    std::vector<uint8_t> unicode(94 * 94 * 2, 0);  // little-endian, 0 where unassigned
    int assigned = 0, missing = 0;
    for (int row = 0; row < 94; ++row) {
        for (int cell = 0; cell < 94; ++cell) {
            char code[2] = {char(0xA1 + row), char(0xA1 + cell)};
            uint32_t cp = to_unicode(gb, code, 2);
            if (!cp) continue;
            if (cp > 0xFFFF) fail("GB2312 code outside the Basic Multilingual Plane");
            ++assigned;
            unicode[size_t(row * 94 + cell) * 2] = uint8_t(cp);
            unicode[size_t(row * 94 + cell) * 2 + 1] = uint8_t(cp >> 8);
            auto it = u.glyphs.find(cp);
            if (it == u.glyphs.end()) {
                ++missing;
                continue;
            }
            const Bitmap& b = it->second;
            bool blank = true;
            for (uint8_t x : b) blank = blank && x == 0;
            if (blank) continue;  // the ideographic space and the like
            int index = row * 94 + cell;
            present[index / 8] = uint8_t(present[index / 8] | (0x80 >> (index % 8)));
            glyphs.insert(glyphs.end(), b.begin(), b.end());
        }
    }
    iconv_close(gb);
    if (assigned < 7000) fail("iconv knows too few GB2312 codes (" + std::to_string(assigned) + ")");
    if (missing > 0) std::fprintf(stderr, "fontgen: %d GB2312 characters have no unifont glyph; left blank\n", missing);

    // Code page 437, 8 x 16.
    iconv_t cp437 = open_to_utf32("CP437");
    std::vector<uint8_t> ascii(256 * 16, 0);
    std::vector<uint8_t> ascii_unicode(256 * 2, 0);  // little-endian
    for (int c = 0; c < 256; ++c) {
        uint32_t cp;
        if (c < 0x20) cp = CP437_LOW[c];
        else if (c == 0x7F) cp = CP437_7F;
        else if (c < 0x7F) cp = uint32_t(c);
        else {
            char ch = char(c);
            cp = to_unicode(cp437, &ch, 1);
        }
        if (!cp) continue;
        ascii_unicode[size_t(c) * 2] = uint8_t(cp);
        ascii_unicode[size_t(c) * 2 + 1] = uint8_t(cp >> 8);
        auto it = u.narrow.find(cp);
        if (it == u.narrow.end()) fail("no narrow unifont glyph for code page 437 character " + std::to_string(c));
        std::memcpy(&ascii[size_t(c) * 16], it->second.data(), 16);
    }
    iconv_close(cp437);

    std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) fail("cannot write " + tmp + ": " + std::strerror(errno));
    std::fputs("// Generated by tools/fontgen from GNU Unifont. Do not edit.\n", f);
    std::fputs("namespace fontdata {\n", f);
    write_bytes(f, "g_gb2312_present", present);
    write_bytes(f, "g_gb2312_glyphs", glyphs);
    std::fprintf(f, "extern const unsigned g_gb2312_glyph_count;\nconst unsigned g_gb2312_glyph_count = %zu;\n",
                 glyphs.size() / 32);
    write_bytes(f, "g_cp437_font", ascii);
    write_bytes(f, "g_gb2312_unicode", unicode);
    write_bytes(f, "g_cp437_unicode", ascii_unicode);
    std::fputs("}  // namespace fontdata\n", f);
    if (std::fclose(f) != 0) fail("cannot write " + tmp + ": " + std::strerror(errno));
    if (std::rename(tmp.c_str(), argv[2]) != 0) fail(std::string("cannot create ") + argv[2] + ": " + std::strerror(errno));
    return 0;
}
