/*
 * Converts text between UTF-8 and GB2312, and makes single font characters and error values
 * printable. Both directions rest on the same font data table: gb2312_char looks a pair up
 * directly, while the way back searches an inverted copy of the table. UTF-8 input goes through
 * next_utf8, and the two converters differ in how they take its -1: one gives up the whole text,
 * the other drops a byte and goes on. ASCII bytes bypass the table in both directions.
 */
#include "host/encoding.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/fontdata.h"

namespace host {

namespace {

// Unicode -> GB2312 code (lead << 8 | trail), sorted by the Unicode character.
const std::vector<std::pair<uint16_t, uint16_t>>& reverse_table() {
    // Built once, when the first character outside ASCII is looked up, and kept for the rest of
    // the run.
    static const std::vector<std::pair<uint16_t, uint16_t>> table = [] {
        std::vector<std::pair<uint16_t, uint16_t>> t;
        for (int row = 0; row < 94; ++row)
            for (int cell = 0; cell < 94; ++cell)
                if (uint16_t u = fontdata::gb2312_unicode(row, cell))
                    t.emplace_back(u, uint16_t((0xA1 + row) << 8 | (0xA1 + cell)));
        // The loops fill the table in GB2312 order; the binary search in append_gb2312 needs it in
        // Unicode order.
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

}  // namespace

long next_utf8(const std::string& s, size_t& i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t len = utf8_length(c);
    // The caller must keep i below the size. A sequence cut off by the end of the text is refused
    // here, before its missing bytes are read.
    if (!len || i + len > s.size()) return -1;
    // The mask keeps the lead's payload bits. E4 B8 AD: E4 & 0x0F is 4, then 0x138, then 0x4E2D.
    long cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return -1;
        cp = cp << 6 | (b(i + k) & 0x3F);
    }
    // Smallest character each length may carry, indexed by length. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    static const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += len;
    return cp;
}

namespace {
// One character as GB2312 bytes; false when GB2312 lacks it.
bool append_gb2312(std::string& out, long cp) {
    if (cp < 0x80) {
        out += char(cp);
        return true;
    }
    const auto& table = reverse_table();
    // A code of 0 sorts before every real one, so the search lands on the character's first entry.
    // If the character is missing it lands on the next larger one or the end, hence the tests
    // below.
    auto it = std::lower_bound(table.begin(), table.end(), std::pair<uint16_t, uint16_t>(uint16_t(cp), 0));
    if (cp > 0xFFFF || it == table.end() || it->first != cp) return false;
    out += char(it->second >> 8);
    out += char(it->second & 0xFF);
    return true;
}
}  // namespace

std::optional<std::string> utf8_to_gb2312(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        long cp = next_utf8(utf8, i);
        if (cp < 0 || !append_gb2312(out, cp)) return std::nullopt;
    }
    return out;
}

std::string utf8_to_gb2312_each(const std::string& utf8, size_t& refused) {
    std::string out;
    refused = 0;
    for (size_t i = 0; i < utf8.size();) {
        long cp = next_utf8(utf8, i);
        // A broken sequence is one refused byte; what follows it is looked at again.
        if (cp < 0) ++i;
        // The -1 of a broken sequence also falls below 0x20, so it is counted here and never
        // reaches append_gb2312. E4 41 gives one refusal and the letter A.
        if (cp < 0x20 || cp == 0x7F || !append_gb2312(out, cp)) ++refused;
    }
    return out;
}

size_t utf8_length(uint8_t lead) {
    return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

char32_t gb2312_char(uint8_t lead, uint8_t trail) { return fontdata::gb2312_unicode(lead - 0xA1, trail - 0xA1); }

std::string gb2312_to_utf8(const std::string& gb) {
    std::string out;
    size_t i = 0;
    while (i < gb.size()) {
        auto lead = static_cast<unsigned char>(gb[i]);
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        }
        uint16_t u = 0;
        if (i + 1 < gb.size()) u = gb2312_char(lead, static_cast<unsigned char>(gb[i + 1]));
        if (u) {
            append_utf8(out, u);
            i += 2;
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte GB2312 cannot decode
            // Only the lead is consumed, so an ASCII byte after a stray lead still comes out.
            ++i;
        }
    }
    return out;
}

std::string ascii_font_to_utf8(uint8_t byte) {
    std::string out;
    const uint16_t u = fontdata::cp437_unicode(byte);
    append_utf8(out, u ? u : ' ');
    return out;
}

std::string shown_value(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Plain bytes go over in runs: an error line may show a value of kilobytes.
    size_t plain = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        auto b = static_cast<unsigned char>(value[i]);
        // Bytes from 0x80 up count as plain, which leaves UTF-8 text whole.
        if (b >= 0x20 && b != 0x7F) continue;
        out.append(value, plain, i - plain);
        const char esc[] = {'\\', 'x', hex[b >> 4], hex[b & 15]};
        out.append(esc, sizeof esc);
        plain = i + 1;
    }
    // The run after the last control byte; plain may equal the size here, which appends nothing.
    out.append(value, plain, std::string::npos);
    return out;
}

}  // namespace host
