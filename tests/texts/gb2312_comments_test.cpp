// The GB2312 texts of the sources are written as \x escapes, with the text
// itself in a comment beside them or above them. Nothing but this check keeps
// the two in step: every such literal is decoded (iconv) and compared with its
// comment. A literal counts as commented where a comment on its own lines, or
// the comment lines just above its statement, hold text outside ASCII.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Literal {
    int first_line = 0, last_line = 0;
    std::string bytes;
    bool escaped_high = false;  // a byte above 7Fh written as an escape
    bool escaped_text = false;  // a printable byte written as an escape
    bool raw_high = false;      // a byte above 7Fh written as it is (UTF-8 text)
};

struct Comment {
    int line = 0;
    bool own_line = false;  // nothing but the comment on its first line
    std::string text;
};

// One source file taken apart into string literals (adjacent ones joined, as
// the compiler joins them), comments, and per line whether it holds code and
// the last code character.
struct Source {
    std::vector<Literal> literals;
    std::vector<Comment> comments;
    std::vector<bool> has_code{false};
    std::vector<char> last_code{0};
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Source scan(const std::string& s) {
    Source src;
    int line = 1;
    bool joinable = false;  // only space and comments since the last literal
    auto new_line = [&] {
        ++line;
        src.has_code.push_back(false);
        src.last_code.push_back(0);
    };
    auto code = [&](char c) {
        src.has_code[size_t(line - 1)] = true;
        src.last_code[size_t(line - 1)] = c;
    };
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n') {
            new_line();
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '/' && i + 1 < s.size() && (s[i + 1] == '/' || s[i + 1] == '*')) {
            Comment k;
            k.line = line;
            k.own_line = !src.has_code[size_t(line - 1)];
            if (s[i + 1] == '/') {
                size_t end = s.find('\n', i);
                if (end == std::string::npos) end = s.size();
                k.text = s.substr(i + 2, end - i - 2);
                i = end;
            } else {
                size_t end = s.find("*/", i + 2);
                if (end == std::string::npos) end = s.size();
                k.text = s.substr(i + 2, end - i - 2);
                for (char d : k.text)
                    if (d == '\n') new_line();
                i = end + 2;
            }
            src.comments.push_back(k);
        } else if (c == '"') {
            if (!joinable) src.literals.emplace_back();
            Literal& lit = src.literals.back();
            if (!joinable) lit.first_line = line;
            code('"');
            for (++i; i < s.size() && s[i] != '"' && s[i] != '\n'; ++i) {
                unsigned char b = uint8_t(s[i]);
                if (b != '\\') {
                    lit.bytes += char(b);
                    lit.raw_high = lit.raw_high || b >= 0x80;
                    continue;
                }
                char e = s[++i];
                int v = 0;
                if (e == 'x') {
                    while (i + 1 < s.size() && hex_value(s[i + 1]) >= 0) v = ((v << 4) | hex_value(s[++i])) & 0xFFFF;
                } else if (e >= '0' && e <= '7') {
                    v = e - '0';
                    for (int n = 1; n < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++n)
                        v = v * 8 + (s[++i] - '0');
                } else {
                    static const std::string from = "ntrabfv", to = "\n\t\r\a\b\f\v";
                    size_t at = from.find(e);
                    v = at == std::string::npos ? uint8_t(e) : uint8_t(to[at]);
                }
                lit.bytes += char(v & 0xFF);
                lit.escaped_high = lit.escaped_high || (v & 0xFF) >= 0x80;
                lit.escaped_text = lit.escaped_text || (e == 'x' && (v & 0xFF) >= 0x20);
            }
            ++i;
            lit.last_line = line;
            joinable = true;
        } else if (c == '\'') {
            code(c);
            for (++i; i < s.size() && s[i] != '\'' && s[i] != '\n'; ++i)
                if (s[i] == '\\') ++i;
            ++i;
            joinable = false;
        } else {
            code(c);
            ++i;
            joinable = false;
        }
    }
    return src;
}

bool decode_gb2312(const std::string& in, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    if (cd == iconv_t(-1)) return false;
    std::string buf(in.size() * 4 + 4, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = buf.data();
    size_t ol = buf.size();
    bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0;
    iconv_close(cd);
    out.assign(buf.data(), size_t(op - buf.data()));
    return ok;
}

// The maximal runs of bytes above 7Fh: the characters outside ASCII, in UTF-8.
std::vector<std::string> wide_runs(const std::string& s) {
    std::vector<std::string> runs;
    std::string cur;
    for (char c : s) {
        if (uint8_t(c) >= 0x80) {
            cur += c;
        } else if (!cur.empty()) {
            runs.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) runs.push_back(cur);
    return runs;
}

struct Result {
    int checked = 0;
    std::vector<std::string> problems;
};

struct TableEntry {
    std::string text;
    size_t bytes = 0;
};

// The message table's comments give the whole text and its length:
// "N: text (L bytes)", blanks around it allowed. Read by hand: std::regex's
// inlined matcher draws -Wmaybe-uninitialized from GCC in the sanitizer build.
bool read_table_entry(const std::string& c, TableEntry& out) {
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    const char* const blanks = " \t\r\n\f\v";
    size_t i = c.find_first_not_of(blanks);
    if (i == std::string::npos || !digit(c[i])) return false;
    while (i < c.size() && digit(c[i])) ++i;
    if (c.compare(i, 2, ": ") != 0) return false;
    const size_t text_at = i + 2;
    const std::string tail = " bytes)";
    const size_t end = c.find_last_not_of(blanks) + 1;
    if (end < text_at + tail.size() || c.compare(end - tail.size(), tail.size(), tail) != 0) return false;
    const size_t count_end = end - tail.size();
    const size_t open = c.rfind(" (", count_end);
    if (open == std::string::npos || open < text_at || open + 2 == count_end) return false;
    for (size_t k = open + 2; k < count_end; ++k)
        if (!digit(c[k])) return false;
    out.text = c.substr(text_at, open - text_at);
    out.bytes = std::stoul(c.substr(open + 2, count_end - open - 2));
    return true;
}

Result check_source(const std::string& text, const std::string& name) {
    Source src = scan(text);
    Result r;
    for (const Literal& lit : src.literals) {
        if (!(lit.escaped_high || lit.escaped_text) || lit.raw_high) continue;
        std::string said;
        std::vector<const Comment*> beside, above;
        for (const Comment& k : src.comments)
            if (k.line >= lit.first_line && k.line <= lit.last_line) beside.push_back(&k);
        // The statement may begin on earlier lines (a declaration ending in '=').
        int start = lit.first_line;
        while (start > 1 && src.has_code[size_t(start - 2)] &&
               std::string(";{},").find(src.last_code[size_t(start - 2)]) == std::string::npos)
            --start;
        for (int l = start - 1; l >= 1; --l) {
            const Comment* found = nullptr;
            for (const Comment& k : src.comments)
                if (k.line == l && k.own_line) found = &k;
            if (!found || src.has_code[size_t(l - 1)]) break;
            above.insert(above.begin(), found);
        }
        for (const Comment* k : above) said += k->text + "\n";
        for (const Comment* k : beside) said += k->text + "\n";
        TableEntry entry;
        const bool table_entry = above.size() == 1 && beside.empty() && read_table_entry(above[0]->text, entry);
        const std::vector<std::string> said_runs = wide_runs(said);
        if (!table_entry && said_runs.empty()) continue;  // no comment gives the text

        ++r.checked;
        const std::string where = name + ":" + std::to_string(lit.first_line) + ": ";
        std::string decoded;
        if (!decode_gb2312(lit.bytes, decoded)) {
            r.problems.push_back(where + "the literal is not GB2312");
            continue;
        }
        if (table_entry) {
            if (decoded != entry.text)
                r.problems.push_back(where + "reads \"" + decoded + "\", its comment \"" + entry.text + "\"");
            if (lit.bytes.size() != entry.bytes)
                r.problems.push_back(where + std::to_string(lit.bytes.size()) + " bytes, its comment says " +
                                     std::to_string(entry.bytes));
            continue;
        }
        for (const std::string& run : wide_runs(decoded))
            if (said.find(run) == std::string::npos) r.problems.push_back(where + "\"" + run + "\" is not in its comment");
        for (const std::string& run : said_runs)
            if (decoded.find(run) == std::string::npos)
                r.problems.push_back(where + "the comment's \"" + run + "\" is not in the literal, which reads \"" +
                                     decoded + "\"");
    }
    return r;
}

TEST(Gb2312Comments, TheCheckerCatchesATextThatDiffersFromItsComment) {
    struct Case {
        const char* source;
        size_t problems;
    } cases[] = {
        {"const char A[] = \"\\xC4\\xDA\\xB4\\xE6\\xB2\\xBB\\xB9\\xBB\\xD3\\xC3\";  // 内存不够用\n", 0},
        // a character short, and one left out inside
        {"const char A[] = \"\\xC4\\xDA\\xB4\\xE6\\xB2\\xBB\\xB9\\xBB\";  // 内存不够用\n", 1},
        {"const char A[] = \"\\xC4\\xDA\\xB4\\xE6\\xB9\\xBB\\xD3\\xC3\";  // 内存不够用\n", 2},
        // the comment above the statement, the literal joined from three
        {"// 环境: title\nconst char T[] =\n    \"\\xBB\\xB7\" \"\\xBE\\xB3\"\n    \": title\";\n", 0},
        {"// 环境\nconst char T[] =\n    \"\\xBB\\xB7\\xBE\\xB4\";\n", 2},  // one byte off
        {"const char* L[] = {\n    \"\\xBB\\xB7\",  // 环\n    \"\\xBE\\xB3\",  // 境\n};\n", 0},
        {"const char* L[] = {\n    \"\\xBB\\xB7\",  // 境\n    \"\\xBE\\xB3\",  // 环\n};\n", 4},  // comments swapped
        {"const char* M[] = {\n    // 0: 环境 (4 bytes)\n    \"\\xBB\\xB7\\xBE\\xB3\",\n};\n", 0},
        {"const char* M[] = {\n    // 0: 环境 (5 bytes)\n    \"\\xBB\\xB7\\xBE\\xB3\",\n};\n", 1},
        {"const char* M[] = {\n    // 0: 环境x (4 bytes)\n    \"\\xBB\\xB7\\xBE\\xB3\",\n};\n", 1},
        {"const char* M[] = {\n    // 0: 环 (x) (6 bytes)  \n    \"\\xBB\\xB7 (x)\",\n};\n", 0},
        {"const char* M[] = {\n    // 0: 环 (x) (7 bytes)  \n    \"\\xBB\\xB7 (x)\",\n};\n", 1},
        {"const char* M[] = {\n    // 0: Hi (2 bytes)\n    \"\\x48\\x69\",\n};\n", 0},  // ASCII in escapes
        {"const char* M[] = {\n    // 0: Ho (2 bytes)\n    \"\\x48\\x69\",\n};\n", 1},
        {"const char A[] = \"\\xFF\\xFF\";  // 环\n", 1},  // no GB2312 at all
        {"const char A[] = \"\\xBB\\xB7\";  // the first half of a word\n", 0},  // no text given: not checked
        {"const char U[] = \"环\";  // 环\n", 0},  // UTF-8 as it is: not checked
    };
    for (const Case& c : cases) {
        Result r = check_source(c.source, "case");
        EXPECT_EQ(r.problems.size(), c.problems) << c.source << (r.problems.empty() ? "" : r.problems[0]);
    }
}

TEST(Gb2312Comments, EveryCommentedLiteralOfTheSourcesReadsAsItsComment) {
    const fs::path root = ZEB_SOURCE_DIR;
    const char* const folders[] = {"app",   "editor",   "fonts", "host",  "keyboard", "pc",    "runtime",
                                   "screen", "settings", "setup", "tools", "tests",    "fuzz", "bench"};
    int total = 0;
    std::map<std::string, int> per_file;
    for (const char* folder : folders) {
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string name = fs::relative(e.path(), root).string();
            Result r = check_source(ss.str(), name);
            for (const std::string& p : r.problems) ADD_FAILURE() << p;
            per_file[name] = r.checked;
            total += r.checked;
        }
    }
    // The two tables the check was made for are found and read.
    EXPECT_GE(per_file["runtime/message_table.cpp"], 60);
    EXPECT_GE(per_file["setup/texts.h"], 5);
    EXPECT_GE(total, 100);
}

}  // namespace
