#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/encoding.h"

namespace {

struct Pair {
    const char* utf8;
    const char* gb;
};

// Both directions of characters from the ASCII range, the symbol rows, the pinyin
// row and the hanzi rows (the symbols as the C library's GB2312 has them).
constexpr Pair PAIRS[] = {
    {"ZEB data 1:\\", "ZEB data 1:\\"},
    {"卡片", "\xBF\xA8\xC6\xAC"},
    {"　", "\xA1\xA1"},
    {"・", "\xA1\xA4"},
    {"―", "\xA1\xAA"},
    {"…", "\xA1\xAD"},
    {"＄", "\xA1\xE7"},
    {"é", "\xA8\xA6"},
    {"Ｃ：", "\xA3\xC3\xA3\xBA"},
    {"齄", "\xF7\xFE"},
};

TEST(Encoding, KnownCharactersConvertBothWays) {
    for (const Pair& p : PAIRS) {
        EXPECT_EQ(host::utf8_to_gb2312(p.utf8), std::optional<std::string>(p.gb)) << p.utf8;
        EXPECT_EQ(host::gb2312_to_utf8(p.gb), p.utf8) << p.utf8;
    }
}

TEST(Encoding, TextOutsideGb2312IsRefused) {
    for (const char* s : {"€", "한", "\xF0\x9F\x98\x80", "a\xC3", "\xC3(", "\xE5\x8D", "\x80", "\xED\xA0\x80"})
        EXPECT_EQ(host::utf8_to_gb2312(s), std::nullopt) << host::shown_value(s);
}

TEST(Encoding, UndecodableBytesBecomeReplacementCharactersOneEach) {
    const std::string R = "\xEF\xBF\xBD";
    const struct {
        std::string gb, utf8;
    } cases[] = {
        {"\xA1\x41", R + "A"}, {"\xBF", R}, {"\x80\x81", R + R}, {"\xAA\xA1", R + R}, {"A\xFF" "B", "A" + R + "B"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::gb2312_to_utf8(c.gb), c.utf8) << host::shown_value(c.gb);
}

TEST(Encoding, EveryAssignedCodeComesBackUnchanged) {
    int assigned = 0;
    for (int lead = 0xA1; lead <= 0xFE; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            std::string gb{char(lead), char(trail)};
            std::string u = host::gb2312_to_utf8(gb);
            if (u == "\xEF\xBF\xBD\xEF\xBF\xBD") continue;
            ++assigned;
            EXPECT_EQ(host::utf8_to_gb2312(u), std::optional<std::string>(gb)) << host::shown_value(gb);
        }
    }
    EXPECT_EQ(assigned, 7445);
}

// Converted character by character: what GB2312 lacks is left out and counted, and
// nothing next to it is lost.
TEST(Encoding, EachCharacterGb2312LacksIsLeftOutAlone) {
    struct Case {
        std::string utf8, gb;
        size_t refused;
    } cases[] = {
        {"卡片 Ab", "\xBF\xA8\xC6\xAC Ab", 0},
        {"卡\xF0\x9F\x98\x80片", "\xBF\xA8\xC6\xAC", 1},  // an emoji
        {"a\xE2\x82\xACz", "az", 1},                         // the euro sign
        {"\xFF卡", "\xBF\xA8", 1},                            // a byte that is not UTF-8
        {"片\xE5\x8D", "\xC6\xAC", 2},                        // a cut sequence: each byte
        {"a\tb\x7F", "ab", 2},                                // control characters
    };
    for (const Case& c : cases) {
        size_t refused = 99;
        EXPECT_EQ(host::utf8_to_gb2312_each(c.utf8, refused), c.gb) << c.utf8;
        EXPECT_EQ(refused, c.refused) << c.utf8;
    }
}

// A value in an error line: control bytes (NUL too) and DEL spelt as \xNN, the rest
// as it is; nothing around them is lost.
TEST(Encoding, ShownValueSpellsOutControlBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"C=/srv/dos", "C=/srv/dos"},
        {"\x1B[2J", "\\x1B[2J"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\t\n\x7F", "\\x09\\x0A\\x7F"},
        {"\xBF\xA8 \x1F~", "\xBF\xA8 \\x1F~"},
    };
    for (const auto& [value, shown] : cases) EXPECT_EQ(host::shown_value(value), shown) << shown;
}

}  // namespace
