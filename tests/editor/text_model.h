// The edited text as a plain byte string and a cursor, doing to it what the text
// store is to do: the reference that the store's and the keys' tests compare with.
#pragma once
#include <random>
#include <string>
#include <vector>

#include "editor/store.h"

namespace edtest {

struct TextModel {
    std::string text;
    size_t cursor = 0;
    int16_t max_len = 0;

    // A lead byte pairs with the byte after it; one that ends the text stands alone.
    size_t width_at(size_t i) const { return is_gb_byte(uint8_t(text[i])) && i + 1 < text.size() ? 2 : 1; }

    // What insert_bytes is to do at the cursor; the result it is to give. Without
    // memory for new bytes, only what overwrites existing text happens.
    int insert(std::string src, bool insert_mode, bool memory = true) {
        long room = max_len - long(text.size());
        if (!insert_mode && room < long(src.size())) room = max_len - long(cursor);
        if (room > 0 && room < long(src.size())) {
            size_t fit = 0;
            while (fit + (is_gb_byte(uint8_t(src[fit])) ? 2 : 1) <= size_t(room))
                fit += is_gb_byte(uint8_t(src[fit])) ? 2 : 1;
            src.resize(fit);
        }
        if (room <= 0 || src.empty()) return 0;
        if (insert_mode || cursor == text.size()) {
            if (!memory) return -1;
            text.insert(cursor, src);
            cursor += src.size();
            return 1;
        }
        size_t k = 0;
        while (k < src.size()) {
            if (cursor == text.size()) {
                if (!memory) return -1;
                text += src.substr(k);
                cursor = text.size();
                break;
            }
            size_t w = width_at(cursor);
            text[cursor] = src[k++];
            if (w == 2) {
                if (k == src.size()) {
                    text[cursor + 1] = ' ';
                    cursor += 1;
                } else {
                    text[cursor + 1] = src[k++];
                    cursor += 2;
                }
            } else {
                cursor += 1;
            }
        }
        return 1;
    }

    // Every character start, and the end.
    std::vector<size_t> char_starts() const {
        std::vector<size_t> v;
        for (size_t i = 0; i < text.size(); i += width_at(i)) v.push_back(i);
        v.push_back(text.size());
        return v;
    }

    // The start of the character before the cursor (the cursor at the text start).
    size_t char_before_cursor() const {
        size_t before = 0;
        for (size_t i = 0; i < cursor; i += width_at(i)) before = i;
        return before;
    }
};

// n random characters: ASCII letters half the time, GB2312 characters most of the
// rest, and `other` one time in ten.
inline std::string random_chars(std::mt19937& rng, int n, const std::string& other) {
    std::string s;
    for (int k = 0; k < n; ++k) {
        int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 5) {
            s += char('a' + rng() % 26);
        } else if (kind < 9) {
            s += char(0xB0 + rng() % 0x47);
            s += char(0xA1 + rng() % 0x5E);
        } else {
            s += other;
        }
    }
    return s;
}

}  // namespace edtest
