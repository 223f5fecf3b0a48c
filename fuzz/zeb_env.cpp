// ZEB.ENV of any size and bytes, read the way envset and setup read it: the codes
// are the file's first characters (as a binary or a text stream gives them), the
// places past a short file keep what the caller put there, and three codes
// written by setup come back as they were.
#include "fuzz/fuzz_support.h"
#include "pc/dos.h"
#include "settings/envformat/zeb_env.h"

namespace {

constexpr char UNTOUCHED = '\x7F';

// The characters a DOS text stream gives for these bytes: CR LF is LF, Ctrl+Z ends.
std::string as_text(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\x1A') break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += c;
    }
    return out;
}

void check_read(const std::string& file, const char* mode, const std::string& expect, int16_t count) {
    pc::DosFile* f = pc::dos_fopen("C:\\ZEB.ENV", mode);
    FUZZ_CHECK(f, "ZEB.ENV does not open (%s)", mode);
    char codes[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
    int16_t n = read_zeb_env(f, codes, count);
    pc::dos_fclose(f);
    size_t want = std::min<size_t>(expect.size(), size_t(std::min<int16_t>(count, ZEB_ENV_CODES)));
    FUZZ_CHECK(n == int16_t(want), "%s: %d codes read of a %zu-byte file, %zu expected", mode, n, file.size(), want);
    for (size_t i = 0; i < want; ++i)
        FUZZ_CHECK(codes[i] == expect[i], "%s: code %zu is %02X, the file says %02X", mode, i, uint8_t(codes[i]),
                   uint8_t(expect[i]));
    for (size_t i = want; i < 4; ++i)
        FUZZ_CHECK(codes[i] == UNTOUCHED, "%s: place %zu past the codes read was changed", mode, i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One machine for the whole run: every input only replaces the file.
    static const std::string drive = [] {
        std::string d = fuzz::fresh_folder("drive");
        pc::reset_machine();
        fuzz::silent_console();
        if (!pc::dos_map_drive('C', d)) fuzz::fail("drive C cannot be mapped");
        return d;
    }();
    std::string file(reinterpret_cast<const char*>(data), size);
    fuzz::write_file(drive + "/ZEB.ENV", file);

    int16_t count = size ? int16_t(data[0] % 5) : ZEB_ENV_CODES;  // 0..4: the reader never goes past three
    check_read(file, "rb", file, count);
    check_read(file, "r", as_text(file), count);
    check_read(file, "r", as_text(file), 2);  // as envset reads it

    // What setup writes with three codes from the input comes back unchanged.
    if (size >= 3 && std::memchr(data, '\x1A', 3) == nullptr) {
        pc::DosFile* f = pc::dos_fopen("C:\\ZEB.ENV", "w");
        FUZZ_CHECK(f, "ZEB.ENV does not open for writing");
        FUZZ_CHECK(write_zeb_env(f, reinterpret_cast<const char*>(data)) == 0, "three codes were not written");
        pc::dos_fclose(f);
        std::string codes = file.substr(0, 3);
        check_read(fuzz::read_file(drive + "/ZEB.ENV"), "r", codes, 3);
        // Setup's own codes are plain characters: on disk they are exactly the three bytes.
        if (codes.find('\n') == std::string::npos)
            FUZZ_CHECK(fuzz::read_file(drive + "/ZEB.ENV") == codes, "ZEB.ENV holds more or other than the codes");
    }
    return 0;
}
