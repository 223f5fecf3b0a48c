// Terminal escape sequences as the scan codes DOS gives the same keys: the
// VT220/xterm forms, the Linux console's F1-F5, and Alt+key as ESC and the key.
// No I/O: the terminal reads the bytes and asks here.
#include "host/escape_keys.h"

#include <cstdint>

namespace host {

namespace {

// DOS scan codes of one key: plain (and with Shift), with Ctrl, with Alt.
struct KeyScan {
    uint8_t plain, shift, ctrl, alt;
};

constexpr KeyScan K_UP{0x48, 0x48, 0x8D, 0x98}, K_DOWN{0x50, 0x50, 0x91, 0xA0};
constexpr KeyScan K_LEFT{0x4B, 0x4B, 0x73, 0x9B}, K_RIGHT{0x4D, 0x4D, 0x74, 0x9D};
constexpr KeyScan K_HOME{0x47, 0x47, 0x77, 0x97}, K_END{0x4F, 0x4F, 0x75, 0x9F};
constexpr KeyScan K_PGUP{0x49, 0x49, 0x84, 0x99}, K_PGDN{0x51, 0x51, 0x76, 0xA1};
constexpr KeyScan K_INS{0x52, 0x52, 0x92, 0xA2}, K_DEL{0x53, 0x53, 0x93, 0xA3};
constexpr KeyScan K_F[12] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
};

// Final letters of ESC [ ... and ESC O ...
struct LetterKey {
    char letter;
    const KeyScan* key;
};
constexpr LetterKey LETTER_KEYS[] = {
    {'A', &K_UP}, {'B', &K_DOWN}, {'C', &K_RIGHT}, {'D', &K_LEFT}, {'H', &K_HOME},  {'F', &K_END},
    {'P', &K_F[0]}, {'Q', &K_F[1]}, {'R', &K_F[2]}, {'S', &K_F[3]},
};

// ESC [ n ~ (VT220 and xterm numbering).
struct TildeKey {
    int number;
    const KeyScan* key;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, &K_HOME},   {2, &K_INS},    {3, &K_DEL},    {4, &K_END},    {5, &K_PGUP},   {6, &K_PGDN},
    {7, &K_HOME},   {8, &K_END},    {11, &K_F[0]},  {12, &K_F[1]},  {13, &K_F[2]},  {14, &K_F[3]},
    {15, &K_F[4]},  {17, &K_F[5]},  {18, &K_F[6]},  {19, &K_F[7]},  {20, &K_F[8]},  {21, &K_F[9]},
    {23, &K_F[10]}, {24, &K_F[11]},
};

// Alt+key arrives as ESC and the key.
struct AltKey {
    char c;
    uint8_t scan;
};
constexpr AltKey ALT_KEYS[] = {
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15}, {'u', 0x16}, {'i', 0x17},
    {'o', 0x18}, {'p', 0x19}, {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21}, {'g', 0x22}, {'h', 0x23},
    {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
    {'n', 0x31}, {'m', 0x32}, {'1', 0x78}, {'2', 0x79}, {'3', 0x7A}, {'4', 0x7B}, {'5', 0x7C}, {'6', 0x7D},
    {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
};

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4). The BIOS gives Alt
// precedence over Ctrl, and Ctrl over Shift.
int with_modifier(const KeyScan& k, int modifier) {
    int bits = modifier > 1 ? modifier - 1 : 0;
    if (bits & 2) return k.alt;
    if (bits & 4) return k.ctrl;
    if (bits & 1) return k.shift;
    return k.plain;
}

int letter_scan(char letter, int modifier) {
    for (const LetterKey& l : LETTER_KEYS)
        if (l.letter == letter) return with_modifier(*l.key, modifier);
    return -1;
}

}  // namespace

int escape_scan_code(const std::string& seq) {
    if (seq.empty()) return -2;
    char first = seq[0];
    if (first == '[' || first == 'O') {
        if (seq.size() == 1) return -2;
        if (first == '[' && seq[1] == '[') {  // Linux console F1-F5
            if (seq.size() == 2) return -2;
            char c = seq[2];
            return c >= 'A' && c <= 'E' ? K_F[c - 'A'].plain : -1;
        }
        size_t i = 1;
        while (i < seq.size() && uint8_t(seq[i]) >= 0x20 && uint8_t(seq[i]) <= 0x3F) ++i;
        if (i == seq.size()) return seq.size() > 12 ? -1 : -2;
        char final = seq[i];
        if (uint8_t(final) < 0x40 || uint8_t(final) > 0x7E) return -1;
        int params[2] = {0, 0};
        int np = 0;
        for (size_t j = 1; j < i; ++j) {
            char c = seq[j];
            if (c >= '0' && c <= '9') {
                if (np == 0) np = 1;
                if (np > 2) continue;
                if (params[np - 1] > 999) return -1;  // no key has such a number; it would overflow
                params[np - 1] = params[np - 1] * 10 + (c - '0');
            } else if (c == ';') {
                np = np == 0 ? 2 : np + 1;
            } else {
                return -1;
            }
        }
        if (np > 2) return -1;
        if (first == 'O') return letter_scan(final, params[0]);  // ESC O 2 P: Shift+F1 on some terminals
        if (final == '~') {
            for (const TildeKey& t : TILDE_KEYS)
                if (t.number == params[0]) return with_modifier(*t.key, params[1]);
            return -1;
        }
        if (final == 'Z' && np == 0) return 0x0F;  // Shift+Tab
        return letter_scan(final, params[1]);
    }
    if (seq.size() != 1) return -1;
    char c = first >= 'A' && first <= 'Z' ? char(first - 'A' + 'a') : first;
    for (const AltKey& a : ALT_KEYS)
        if (a.c == c) return a.scan;
    return -1;
}

}  // namespace host
