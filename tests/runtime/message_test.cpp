/*
 * Checks the message box by looking at the pixels it leaves, and the table of texts behind it. The
 * restore runs go through report_error, with queued keys answering the box and seen holding one
 * screen for each key read. The tests of title, centring and prompt draw the box without a key,
 * read back its bands and close it before the next code. The table tests need no screen: they
 * check length and encoding, then compare each entry with its UTF-8 text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "keyboard/keyboard.h"
#include "screen/text.h"
#include "tests/runtime/screen_machine.h"
#include "tests/support/setup_harness.h"

namespace {

// The multiplier is odd, so neighbouring words differ and a word restored to the wrong place shows
// up: the map starts 7, 40510, 15477 (81013 - 65536).
void fill_map_with_pattern() {
    auto* words = reinterpret_cast<uint16_t*>(&g_cell_map);
    for (size_t i = 0; i < sizeof g_cell_map / 2; ++i) words[i] = uint16_t(i * 40503u + 7);
}

// Columns (relative to the left of the box interior) where band r has colour 4.
std::set<int> red_columns(const PixelRect& r) {
    std::set<int> cols;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (pc::pixel_at(x, y) == MSGBOX_TEXT_COLOUR) cols.insert(x - r.x);
    return cols;
}

// Leaves the box open for its pixels to be read. The caller has to call close_message_area before
// showing another.
void show(int16_t code) {
    open_message_area();
    show_message_box(code);
}

// One screen height in text rows, 17 on EGA or 22 on VGA, with the popup shift in force before the
// box opens and the key that closes it.
struct RestoreCase {
    uint16_t rows;
    int16_t shift;
    pc::Key key;
    KeyCode expected;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << "rows " << c.rows << ", shift " << c.shift;
}

class MessageBoxRestore : public ScreenMachine, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(MessageBoxRestore, ClosingLeavesPixelsShiftAndMapAsBefore) {
    const RestoreCase& c = GetParam();
    boot(c.rows);
    fill_screen_with_noise();
    fill_map_with_pattern();
    g_popup_shift = c.shift;
    CellMap map_before = g_cell_map;
    auto screen_before = grab(whole_screen());

    // Keys other than Esc and Enter are dropped and the box stays.
    answer({pc::Key::A, pc::Key::F1, pc::Key::Space, c.key});
    EXPECT_EQ(report_error(ERR_NO_MEMORY), c.expected);
    // One screen per key read: the three dropped keys and the one that closes the box.
    EXPECT_EQ(seen.size(), 4u);

    EXPECT_EQ(grab(whole_screen()), screen_before);
    EXPECT_EQ(g_popup_shift, c.shift);
    EXPECT_EQ(g_saved_shift, c.shift);
    EXPECT_EQ(std::memcmp(&map_before, &g_cell_map, sizeof g_cell_map), 0);

    // While open, the box and its shadow changed pixels only inside the saved area,
    // which starts at row R - 8 (rows 9-12 on EGA, 14-17 on VGA).
    PixelRect save = message_save_rect();
    EXPECT_EQ(save.x, 136);
    // Row R - 8 times 18 pixels, plus 3: 18 * 14 + 3 = 255 for 22 rows, 18 * 9 + 3 = 165 for 17.
    EXPECT_EQ(save.y, 18 * (c.rows - 8) + 3);
    const auto& during = seen.at(0).screen;
    int changed_outside = 0;
    for (int y = 0; y < pc::visible_height(); ++y)
        for (int x = 0; x < pc::SCREEN_WIDTH; ++x) {
            size_t i = size_t(y) * pc::SCREEN_WIDTH + size_t(x);
            if (during[i] != screen_before[i] && !save.contains(x, y)) ++changed_outside;
        }
    EXPECT_EQ(changed_outside, 0);
    auto at = [&](int x, int y) { return during[size_t(y) * pc::SCREEN_WIDTH + size_t(x)]; };
    EXPECT_EQ(at(save.x, save.y), 9);                               // outer ring
    EXPECT_EQ(at(save.x + 1, save.y + 1), 15);                      // middle ring
    EXPECT_EQ(at(save.x + save.w - 1, save.y + save.h - 1), 0);     // shadow corner
    EXPECT_EQ(at(save.x + 20, save.y + 3 + 18 * 3 + 2), 7);         // grey interior
}

INSTANTIATE_TEST_SUITE_P(Screens, MessageBoxRestore,
                         ::testing::Values(RestoreCase{22, 0, pc::Key::Esc, KEY_ESC},
                                           RestoreCase{22, 3, pc::Key::Enter, KEY_ENTER},
                                           RestoreCase{17, 3, pc::Key::Esc, KEY_ESC},
                                           RestoreCase{17, 0, pc::Key::Enter, KEY_ENTER}),
                         [](const ::testing::TestParamInfo<RestoreCase>& i) {
                             return std::string(i.param.rows == 17 ? "Ega" : "Vga") + "Shift" +
                                    std::to_string(i.param.shift) + (i.param.expected == KEY_ESC ? "Esc" : "Enter");
                         });

using MessageBox = ScreenMachine;

TEST_F(MessageBox, WarningTitleForExactlyTheWarningCodes) {
    const std::set<int16_t> warnings = {11, 12, 16, 19, 20, 28, 31, 33, 43, 44, 55, 56, 57, 59, 60, 78, 79};
    // What the two titles look like: the glyphs centred in the raised bar
    // ((44 - 4) * 8 / 2 = 160 pixels in), black on grey.
    auto title_image = [&](const char* title) {
        PixelRect band = title_band();
        fill_rect(int16_t(band.x), int16_t(band.y), int16_t(band.x + band.w - 1), int16_t(band.y + 17), 1, 7);
        draw_text_px(int16_t(band.x + 160), int16_t(band.y + 1), title, 0);
        // Grabbed from the same rectangle as the real title in the loop below, so the pictures
        // compare directly. 32 pixels hold the 4 bytes of a title at 8 pixels each.
        return grab({band.x + 160, band.y + 1, 32, 16});
    };
    auto warning_image = title_image(TEXT_TITLE_WARNING);
    auto error_image = title_image(TEXT_TITLE_ERROR);
    // If both pictures were the same, the loop below could not tell one title from the other.
    ASSERT_NE(warning_image, error_image);

    PixelRect band = title_band();
    // Codes with an empty text run through here too: they still get a title.
    for (int16_t code = 0; code < MESSAGE_COUNT; ++code) {
        bool warning = warnings.count(code) != 0;
        EXPECT_EQ(is_warning_code(code), warning) << code;
        show(code);
        EXPECT_EQ(grab({band.x + 160, band.y + 1, 32, 16}), warning ? warning_image : error_image) << code;
        EXPECT_EQ(pc::pixel_at(band.x, band.y), 15) << code;               // raised: light top-left edge
        EXPECT_EQ(pc::pixel_at(band.x + band.w - 1, band.y + 17), 0) << code;
        close_message_area();
    }
}

TEST_F(MessageBox, MessageIsCentredInTheBox) {
    struct Case {
        int16_t code;
        int16_t offset;
    } cases[] = {{47, 0}, {0, 18}, {9, 17}, {43, 1}, {80, 1}};
    for (const Case& c : cases) {
        size_t len = std::strlen(g_message_table[c.code]);
        // The offset is half of the unused part of the 44 columns, rounded down. Code 9 has 10
        // bytes, (44 - 10) / 2 = 17; code 80 has 41, so 3 / 2 gives 1.
        EXPECT_EQ(message_offset(c.code), c.offset) << c.code;
        show(c.code);
        auto cols = red_columns(message_band());
        ASSERT_FALSE(cols.empty()) << c.code;
        int start = 8 * c.offset;
        // Ink need not touch the edge of a glyph, so the first red column may lie anywhere in the
        // first 8-pixel cell. For code 9 that is 136 to 143, and the last must stay below 136 + 80
        // = 216.
        EXPECT_GE(*cols.begin(), start) << c.code;
        EXPECT_LT(*cols.begin(), start + 8) << c.code;
        EXPECT_LT(*cols.rbegin(), start + 8 * int(len)) << c.code;
        close_message_area();
    }
    // An empty entry shows no message at all, nor does a code outside the table.
    for (int16_t code : {4, 83, -1}) {
        show(code);
        EXPECT_TRUE(red_columns(message_band()).empty()) << code;
        close_message_area();
    }
}

TEST_F(MessageBox, PromptDependsOnTheCode) {
    struct Span {
        int from, width;
    };
    const Span esc{PROMPT_ESC_X, 8 * 8};
    // Code 4 has no message but still an Esc prompt, while code 82 shows two prompts, 64 and 56
    // pixels wide.
    struct Case {
        int16_t code;
        std::vector<Span> spans;
    } cases[] = {
        {6, {}}, {14, {}}, {15, {}}, {18, {}}, {19, {}},
        {82, {{PROMPT_BOTH_ESC_X, 8 * 8}, {PROMPT_BOTH_CR_X, 7 * 8}}},
        {0, {esc}}, {4, {esc}}, {9, {esc}}, {47, {esc}},
    };
    for (const Case& c : cases) {
        show(c.code);
        auto cols = red_columns(prompt_band());
        // Checked in both directions: no ink outside the expected spans, then some ink in each of
        // them. With no spans listed, a single red column fails.
        for (int col : cols) {
            bool inside = std::any_of(c.spans.begin(), c.spans.end(),
                                      [&](const Span& s) { return col >= s.from && col < s.from + s.width; });
            EXPECT_TRUE(inside) << "code " << c.code << " column " << col;
        }
        for (const Span& s : c.spans) {
            EXPECT_TRUE(std::any_of(cols.begin(), cols.end(),
                                    [&](int col) { return col >= s.from && col < s.from + s.width; }))
                << "code " << c.code << " span at " << s.from;
        }
        close_message_area();
    }
}

TEST(MessageTable, EveryEntryFitsTheBoxAndIsGb2312) {
    int empty = 0;
    for (int16_t code = 0; code < MESSAGE_COUNT; ++code) {
        const char* text = g_message_table[code];
        ASSERT_NE(text, nullptr);
        size_t len = std::strlen(text);
        EXPECT_LE(len, size_t(MSGBOX_WIDTH_BYTES)) << code;
        if (len == 0) ++empty;
        for (size_t i = 0; i < len; ++i) {
            auto b = uint8_t(text[i]);
            // A byte above 0xA0 starts a two-byte character, and its second byte must be above
            // 0xA0 as well. 0xFF is not taken as a first byte; it falls to the ASCII check and
            // fails there, as do 0x80 to 0xA0.
            if (b > 0xA0 && b != 0xFF) {
                ASSERT_LT(i + 1, len) << code;
                EXPECT_GT(uint8_t(text[i + 1]), 0xA0) << code;
                ++i;
            } else {
                EXPECT_TRUE(b >= 0x20 && b < 0x7F) << code;
            }
        }
    }
    EXPECT_EQ(empty, 18);
    EXPECT_STREQ(g_message_table[9], "\xC4\xDA\xB4\xE6\xB2\xBB\xB9\xBB\xD3\xC3");  // 内存不够用
    // Fills the box to the last column, hence offset 0 in the centring test.
    EXPECT_EQ(std::strlen(g_message_table[47]), 44u);
}

// Every entry, byte for byte, against the texts as written (UTF-8 here, GB2312 in
// the table); the other programs of the card system show them by number.
TEST(MessageTable, EveryEntryIsItsTextByteForByte) {
    // The position in the array is the code, so the empty strings hold their places; dropping one
    // would shift every text after it. A missing entry at the end would be a null pointer.
    const char* const texts[MESSAGE_COUNT] = {
        "系统错误",  // 0
        "青禾录系统错误",  // 1
        "Bad Heap!  青禾录系统错误",  // 2
        "",  // 3
        "",  // 4
        "磁盘空间不够用",  // 5
        "磁盘扇区有错误",  // 6
        "文件或目录未找到",  // 7
        "工作盘不能使用",  // 8
        "内存不够用",  // 9
        "索引文件已坏",  // 10
        "没有卡片库",  // 11
        "请插入正确的磁盘",  // 12
        "数据文件已坏",  // 13
        "驱动器操作有误",  // 14
        "磁盘有写保护",  // 15
        "数据盘被换过",  // 16
        "程序盘被换过",  // 17
        "驱动器未准备好",  // 18
        "打印纸有问题",  // 19
        "未输入数据",  // 20
        "密码输入不对 !",  // 21
        "磁盘已有青禾录备份文件",  // 22
        "",  // 23
        "",  // 24
        "目录有问题",  // 25
        "请输入回车标记",  // 26
        "计算公式不正确",  // 27
        "写保护",  // 28
        "没有设置",  // 29
        "重复",  // 30
        "请输入数据",  // 31
        "百搭符使用不正确",  // 32
        "没有输入备忘",  // 33
        "",  // 34
        "第一行应为项目名",  // 35
        "项目名未找到",  // 36
        "没有索引项目",  // 37
        "参照项目不正确",  // 38
        "代入/抽出项目不正确",  // 39
        "没有呼应项目",  // 40
        "请指定呼应项目",  // 41
        "参照项目的类型不匹配",  // 42
        "由于项目的类型被改变, 项目数据将被全部删除",  // 43
        "应选用索引项目",  // 44
        "对方卡片未指定",  // 45
        "请指定对方卡片",  // 46
        "Opponent card define please, join be discard",  // 47
        "",  // 48
        "",  // 49
        "",  // 50
        "",  // 51
        "",  // 52
        "",  // 53
        "",  // 54
        "没有卡片",  // 55
        "未找到检索条件",  // 56
        "请设置检索条件",  // 57
        "请设置索引",  // 58
        "数据已经到头",  // 59
        "请执行索引再组织 ",  // 60
        "没有检索宏功能",  // 61
        "没有检索结果文件",  // 62
        "",  // 63
        "",  // 64
        "使用了不允许的文字或符号",  // 65
        "没有可表示的项目",  // 66
        "没有输入",  // 67
        "",  // 68
        "",  // 69
        "大于最大值",  // 70
        "小于最小值",  // 71
        "超长",  // 72
        "检索结果过多",  // 73
        "超过允许的最大个数",  // 74
        "固定长项目,请按指定的位数输入",  // 75
        "",  // 76
        "检索条件不正确",  // 77
        "检索条件是全条件",  // 78
        "检索条件是空条件",  // 79
        "Not defined yet, touch to 青禾录 members.",  // 80
        "",  // 81
        "打印机有错误!",  // 82
    };
    for (int16_t code = 0; code < MESSAGE_COUNT; ++code) {
        SCOPED_TRACE(code);
        // std::string compares the contents, not the pointers; gb turns the UTF-8 text into the
        // table's GB2312 first.
        EXPECT_EQ(std::string(g_message_table[code]), setup_test::gb(texts[code]));
    }
}

}  // namespace
