// The finished screens of envset on EGA and VGA, pixel for pixel, against a picture
// built here from the screen layout: status band, border, pop-up frame and shadow,
// title bar, labels, separator, values, highlight bar and key hints.
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_machine.h"
#include "pc/keyboard.h"
#include "tests/support/shadow_check.h"
#include "tests/screen/textscreen_fixture.h"
#include "tests/support/key_feeder.h"

namespace {

using textscreen_test::Shot;

const char TITLE[] = "\xBB\xB7 \xBE\xB3 \xC9\xE8 \xB6\xA8";  // 环 境 设 定
const char* const LABELS[3] = {
    "\xBF\xA8\xC6\xAC\xBF\xE2\xC7\xFD\xB6\xAF\xC6\xF7\xBA\xC5",  // 卡片库驱动器号
    "\xBF\xA8\xC6\xAC\xBF\xE2\xB5\xC4\xC4\xBF\xC2\xBC\xC3\xFB",  // 卡片库的目录名
    "\xB9\xA4\xD7\xF7\xC7\xFD\xB6\xAF\xC6\xF7\xBA\xC5",          // 工作驱动器号
};

struct Pos {
    int x, y;
};

// The screen as it should look, drawn with plain pixel operations.
struct Model {
    int rows;  // number of the last text row
    Shot shot;

    explicit Model(int r) : rows(r) {
        shot.height = r == 17 ? 350 : 480;
        shot.px.assign(size_t(640 * shot.height), 0);
    }
    // Top-left pixel of a cell: title row, body rows (shifted), the two status rows.
    Pos cell(int col, int row, int shift) const {
        if (row == 0) return {8 * col, 1};
        if (row <= rows - 2) return {8 * col + shift, 18 * row + 3 + shift};
        if (row == rows - 1) return {8 * col, 18 * row + 6};
        return {8 * col, 18 * row + 9};
    }
    void fill(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) shot.at(x, y) = c;
    }
    void hline(int x0, int x1, int y, uint8_t c) { fill(x0, y, x1, y, c); }
    void vline(int x, int y0, int y1, uint8_t c) { fill(x, y0, x, y1, c); }
    void invert(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) shot.at(x, y) = uint8_t(15 - shot.at(x, y));
    }
    // Transparent glyphs from (x, y), GB2312 pairs 16 pixels wide.
    void text(int x, int y, const char* s, uint8_t c) {
        for (const uint8_t* p = reinterpret_cast<const uint8_t*>(s); *p; ++p) {
            if (is_gb_byte(*p) && p[1]) {
                const uint16_t code = uint16_t(p[0] << 8 | p[1]);
                for (int dy = 0; dy < 16; ++dy)
                    for (int dx = 0; dx < 16; ++dx)
                        if (textscreen_test::hanzi_dot(code, dx, dy)) shot.at(x + dx, y + dy) = c;
                x += 16;
                ++p;
            } else {
                for (int dy = 0; dy < 16; ++dy)
                    for (int dx = 0; dx < 8; ++dx)
                        if (textscreen_test::ascii_dot(*p, dx, dy)) shot.at(x + dx, y + dy) = c;
                x += 8;
            }
        }
    }
    // A raised label of one row, text centred in `colour`.
    void label(int c0, int c1, int row, const char* s, uint8_t colour, int shift) {
        const Pos p0 = cell(c0, row, shift), p1 = cell(c1, row, shift);
        const int right = p1.x + 7, bottom = p0.y + 17;
        fill(p0.x, p0.y, right, bottom, 7);
        hline(p0.x, right, p0.y, 15);
        vline(p0.x, p0.y, bottom, 15);
        hline(p0.x, right, bottom, 0);
        vline(right, p0.y, bottom, 0);
        const int w = c1 - c0 + 1, n = int(std::strlen(s));
        text(p0.x + (w - n) * 8 / 2, p0.y + 1, s, colour);
    }
    void status_band() { fill(0, 18 * rows - 14, 639, 18 * rows + 27, 7); }
    void border() {
        const int bottom = 18 * rows - 15;
        vline(7, 20, bottom, 9);
        vline(632, 20, bottom, 9);
        hline(7, 632, 20, 9);
        hline(7, 632, bottom, 9);
    }
};

struct Dialog {
    int selected;
    char library, work;
    const char* directory;
};

std::string fullwidth(char letter) {
    char up = letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter;
    return std::string{'\xA3', char(uint8_t(up) + 0x80)};
}

Model dialog_screen(int rows, const Dialog& d) {
    Model m(rows);
    m.status_band();
    m.border();
    const int a = (rows - 8) / 2;
    // Frame, shadow and grey interior, drawn without the shift.
    const Pos f0 = m.cell(18, a, 0), f1 = m.cell(60, a + 3, 0);
    const uint8_t ring[3] = {9, 15, 9};
    for (int k = 0; k < 3; ++k) {
        m.hline(f0.x + k, f1.x + 13 - k, f0.y + k, ring[k]);
        m.hline(f0.x + k, f1.x + 13 - k, f1.y + 23 - k, ring[k]);
        m.vline(f0.x + k, f0.y + k, f1.y + 23 - k, ring[k]);
        m.vline(f1.x + 13 - k, f0.y + k, f1.y + 23 - k, ring[k]);
    }
    m.fill(f0.x + 6, f1.y + 24, f1.x + 23, f1.y + 35, 0);
    m.fill(f1.x + 14, f0.y + 6, f1.x + 23, f1.y + 35, 0);
    m.fill(f0.x + 3, f0.y + 3, f1.x + 10, f1.y + 20, 7);
    // Inside: everything 3 pixels right and down.
    constexpr int S = 3;
    m.label(18, 60, a, TITLE, 9, S);
    const Pos b0 = m.cell(18, a + 1, S), b1 = m.cell(60, a + 3, S);
    m.fill(b0.x, b0.y, b1.x + 7, b1.y + 17, 0);
    const Pos sep = m.cell(35, a + 1, S);
    for (int y = sep.y; y < sep.y + 54; ++y)
        if ((0x33 >> ((7 + y) % 8)) & 1) m.shot.at(sep.x, y) = 9;  // broken line: 2 on, 2 off
    for (int i = 0; i < 3; ++i) m.label(18, 34, a + 1 + i, LABELS[i], 0, S);
    const Pos v = m.cell(36, a + 1, S);
    m.text(v.x, v.y + 1, fullwidth(d.library).c_str(), 15);
    m.text(v.x, v.y + 18 + 1, d.directory, 15);
    m.text(v.x, v.y + 36 + 1, fullwidth(d.work).c_str(), 15);
    const Pos h0 = m.cell(18, a + 1 + d.selected, S), h1 = m.cell(34, a + 1 + d.selected, S);
    m.invert(h0.x, h0.y, h1.x + 7, h1.y + 17);
    // Key hints on the last status row.
    const int r = rows, y = m.cell(0, r, 0).y + 1;
    if (d.selected == 1) {
        m.label(1, 6, r, "Enter", 0, 0);
        m.text(56, y, "\xD0\xDE\xB8\xC4", 9);  // 修改
        m.text(88, y, "\xC4\xBF\xC2\xBC", 9);  // 目录
        m.text(120, y, "\xC3\xFB", 9);         // 名
    } else {
        m.label(1, 5, r, " BS ", 0, 0);
        m.text(48, y, "\xC7\xB0\xD2\xBB\xB8\xF6", 9);  // 前一个
        m.label(13, 17, r, "SPC", 0, 0);
        m.text(144, y, "\xBA\xF3\xD2\xBB\xB8\xF6", 9);  // 后一个
    }
    return m;
}

struct Step {
    Dialog shown;  // what the screen holds while the dialog waits
    pc::Key key;   // then pressed
};

struct Screen {
    const char* name;
    const char* zeb_env;
    uint8_t mode;
    int rows;
    bool zeb_def;  // else the first run's defaults
    char library, work;
    const char* directory;
    char library_after_space, work_after_bs;
};

const Screen SCREENS[] = {
    {"ega", "00", 0x10, 17, false, 'C', 'C', "ZEBDATA", 'D', 'B'},
    {"vga", "11", 0x12, 22, true, 'x', 'd', "\\CARDS", 'a', 'c'},
};

class DialogScreen : public app_test::AppMachine, public ::testing::WithParamInterface<Screen> {};

TEST_P(DialogScreen, EveryWaitShowsTheLayoutAndClosingLeavesBandAndBorder) {
    const Screen& s = GetParam();
    boot(s.mode, s.zeb_env[0]);
    put("ZEB.ENV", s.zeb_env);
    if (s.zeb_def) {
        std::string record(92, '\0');
        record[0] = s.library;
        record[1] = s.work;
        record.replace(2, std::strlen(s.directory), s.directory);
        put("ZEB.DEF", record);
    }
    const char l0 = s.library, l1 = s.library_after_space, w0 = s.work, w1 = s.work_after_bs;
    const char* d = s.directory;
    const std::vector<Step> steps = {
        {{0, l0, w0, d}, pc::Key::Space}, {{0, l1, w0, d}, pc::Key::Down}, {{1, l1, w0, d}, pc::Key::Down},
        {{2, l1, w0, d}, pc::Key::Backspace}, {{2, l1, w1, d}, pc::Key::Up}, {{1, l1, w1, d}, pc::Key::Tab},
    };
    test_support::KeyFeeder feeder;
    for (const Step& st : steps) feeder.script.push_back(test_support::key(st.key));
    feeder.check = [&](size_t n) {
        if (n == steps.size()) return;  // a wait past the script: the feeder throws
        EXPECT_EQ(textscreen_test::diff(Shot::take(), dialog_screen(s.rows, steps[n].shown).shot), "")
            << "wait " << n + 1 << ", item " << steps[n].shown.selected;
        // The text shadow says what the dots say: the glyphs where it puts them, the values in their cells.
        EXPECT_EQ(test_support::shadow_disagreements(), "") << "wait " << n + 1;
        const uint16_t a = uint16_t((s.rows - 8) / 2);
        EXPECT_EQ(test_support::shadow_bytes(uint16_t(a + 1), 36, 37), fullwidth(steps[n].shown.library));
        std::string directory = steps[n].shown.directory;
        directory.resize(7, ' ');
        EXPECT_EQ(test_support::shadow_bytes(uint16_t(a + 2), 36, 42), directory);
        EXPECT_EQ(test_support::shadow_bytes(uint16_t(a + 3), 36, 37), fullwidth(steps[n].shown.work));
    };
    feeder.install();
    int16_t code = -1;
    ASSERT_NO_THROW(code = envset_main());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(feeder.next, steps.size());
    // The pop-up's cells come back black from the map; band and border stay.
    Model closed(s.rows);
    closed.status_band();
    closed.border();
    EXPECT_EQ(textscreen_test::diff(Shot::take(), closed.shot), "");
    for (uint16_t r = 0; r < pc::shadow_rows(); ++r)
        EXPECT_EQ(test_support::shadow_bytes(r), std::string(80, ' ')) << "row " << r << " after the closing";
}

INSTANTIATE_TEST_SUITE_P(Displays, DialogScreen, ::testing::ValuesIn(SCREENS),
                         [](const ::testing::TestParamInfo<Screen>& i) { return std::string(i.param.name); });

}  // namespace
