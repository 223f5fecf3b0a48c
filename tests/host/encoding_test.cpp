#include "host/encoding.h"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
