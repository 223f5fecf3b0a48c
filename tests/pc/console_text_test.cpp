// The console's text grid: what a DOS console screen shows after the bytes written to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/console_text.h"
#include "pc/machine.h"

namespace {

// Rows 0 .. n - 1 of the grid, trailing blanks cut.
std::vector<std::string> rows(int n) {
    std::vector<std::string> out;
    for (int r = 0; r < n; ++r) {
        std::string s = pc::console_text_row(r);
        // For a row of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole row is erased and comes out as "".
        s.erase(s.find_last_not_of(' ') + 1);
        out.push_back(s);
    }
    return out;
}

TEST(ConsoleText, TheGridShowsWhatTheConsoleWouldShow) {
    // The backspace case, traced: "ab", two steps back to column 0, c over the a gives "cb", three
    // more steps stop at column 0, and d over the c leaves "db".
    struct Case {
        const char* what;
        std::string written;
        std::vector<std::string> shown;  // rows 0 .. 2
    } cases[] = {
        {"line ends are LF alone", "ab\ncd", {"ab", "cd", ""}},
        {"CR goes back to the row's start", "abc\rX", {"Xbc", "", ""}},
        {"BS moves back, stopping at the edge", "ab\b\bc\b\b\bd", {"db", "", ""}},
        {"TAB to the next multiple of 8", "a\tb", {"a       b", "", ""}},
        {"BEL shows nothing", "a\ab", {"ab", "", ""}},
        {"GB2312 in two columns as written", "\xBF\xA8\xC6\xAC!", {"\xBF\xA8\xC6\xAC!", "", ""}},
        {"column 80 wraps", std::string(80, 'x') + "y", {std::string(80, 'x'), "y", ""}},
    };
    for (const Case& c : cases) {
        // The expected rows count from an empty grid, so text or a cursor position left by the
        // case before would spoil them.
        pc::reset_machine({});
        pc::ConsoleDevice quiet;
        quiet.read_byte = [] { return pc::CONSOLE_END; };
        // Drops the bytes, so the check rests on the grid alone.
        quiet.write = [](const uint8_t*, size_t) {};
        pc::set_console_device(quiet);
        pc::console_write(c.written.data(), c.written.size());
        EXPECT_EQ(rows(3), c.shown) << c.what;
    }
}

TEST(ConsoleText, TheLastRowScrollsTheTextUpAndClearEmptiesIt) {
    pc::reset_machine({});
    pc::ConsoleDevice quiet;
    quiet.read_byte = [] { return pc::CONSOLE_END; };
    quiet.write = [](const uint8_t*, size_t) {};
    pc::set_console_device(quiet);
    std::string text;
    for (int i = 0; i < 26; ++i) text += "line " + std::to_string(i) + "\n";
    pc::console_write(text.data(), text.size());
    std::vector<std::string> shown = rows(pc::CONSOLE_ROWS);
    EXPECT_EQ(shown.front(), "line 2");
    EXPECT_EQ(shown[23], "line 25");
    EXPECT_EQ(shown[24], "");
    pc::console_clear();
    // The cursor stood on the last row; z in row 0 shows that clearing also takes it home.
    pc::console_write("z", 1);
    EXPECT_EQ(rows(2), (std::vector<std::string>{"z", ""}));
}

}  // namespace
