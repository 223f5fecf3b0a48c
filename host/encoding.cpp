#include "host/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace host {

namespace {

struct Iconv {
    iconv_t cd;
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd != iconv_t(-1)) iconv_close(cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
};

// Converts one piece; false when the input cannot be converted at `in`.
bool convert(Iconv& cv, const char*& in, size_t& left, std::string& out) {
    char buf[256];
    while (left > 0) {
        char* o = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cv.cd, const_cast<char**>(&in), &left, &o, &room);
        out.append(buf, size_t(o - buf));
        if (r == size_t(-1) && errno != E2BIG) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> utf8_to_gb2312(const std::string& utf8) {
    Iconv cv("GB2312", "UTF-8");
    if (cv.cd == iconv_t(-1)) return std::nullopt;
    const char* in = utf8.data();
    size_t left = utf8.size();
    std::string out;
    if (!convert(cv, in, left, out)) return std::nullopt;
    return out;
}

std::string utf8_to_gb2312_each(const std::string& utf8, size_t& refused) {
    Iconv cv("GB2312", "UTF-8");
    std::string out;
    refused = 0;
    for (size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A broken sequence is one refused byte; what follows it is looked at again.
        bool whole = at + n <= utf8.size();
        for (size_t i = 1; whole && i < n; ++i) whole = (static_cast<unsigned char>(utf8[at + i]) & 0xC0) == 0x80;
        if (!whole) n = 1;
        const char* in = utf8.data() + at;
        size_t left = n;
        std::string ch;
        if (lead < 0x20 || lead == 0x7F || cv.cd == iconv_t(-1) || !convert(cv, in, left, ch)) {
            ++refused;
            if (cv.cd != iconv_t(-1)) iconv(cv.cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            out += ch;
        }
        at += n;
    }
    return out;
}

std::string gb2312_to_utf8(const std::string& gb) {
    Iconv cv("UTF-8", "GB2312");
    std::string out;
    const char* in = gb.data();
    size_t left = gb.size();
    while (left > 0) {
        if (cv.cd == iconv_t(-1) || !convert(cv, in, left, out)) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte GB2312 cannot decode
            ++in;
            --left;
            if (cv.cd != iconv_t(-1)) iconv(cv.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string shown_value(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace host
