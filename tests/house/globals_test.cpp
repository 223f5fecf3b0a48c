// Every global a folder of the system declares is put back by that folder's
// reset in tests/support/globals.h, which the fixtures call: a global added
// without it would carry one test's state into the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// The globals a header declares that a program may change: extern and not const.
std::set<std::string> declared_globals(const std::string& header) {
    std::set<std::string> names;
    std::istringstream in(header);
    const std::regex name(R"(\bg_[A-Za-z0-9_]+)");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("extern ", 0) != 0 || line.rfind("extern const ", 0) == 0) continue;
        line = line.substr(0, line.find("//"));
        for (auto it = std::sregex_iterator(line.begin(), line.end(), name); it != std::sregex_iterator(); ++it)
            names.insert(it->str());
    }
    return names;
}

// The body of `inline void FN() {` up to the closing brace at the line's start; "" when there is none.
std::string body_of(const std::string& source, const std::string& fn) {
    const size_t at = source.find("inline void " + fn + "() {\n");
    if (at == std::string::npos) return "";
    const size_t end = source.find("\n}", at);
    return source.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::set<std::string> missing(const std::string& header, const std::string& resets, const std::string& folder) {
    std::set<std::string> out;
    const std::string body = body_of(resets, "reset_" + folder + "_globals");
    for (const std::string& g : declared_globals(header))
        if (!std::regex_search(body, std::regex("\\b" + g + "\\b"))) out.insert(g);
    return out;
}

TEST(Globals, TheCheckFindsAGlobalItsResetLeavesOut) {
    const std::string resets =
        "inline void reset_screen_globals() {\n    g_rows = 22;\n    g_cols_x = 1;\n}\n"
        "inline void reset_fonts_globals() {\n    reset_font_source();  // g_font_source\n}\n";
    struct Case {
        const char* header;
        const char* folder;
        std::set<std::string> missing;
    };
    const Case cases[] = {
        {"extern uint16_t g_rows;  // g_cols\n", "screen", {}},
        {"extern uint16_t g_rows;\nextern int16_t g_cols;\n", "screen", {"g_cols"}},  // g_cols_x is another
        {"extern int16_t g_a, g_rows;\n", "screen", {"g_a"}},
        {"extern const char* const g_table[4];\n", "screen", {}},  // nothing to put back
        {"  extern int g_inner;\n", "screen", {}},                 // not at namespace scope
        {"extern FontSource g_font_source;\n", "fonts", {}},
        {"extern FontSource g_font_source;\n", "editor", {"g_font_source"}},  // no reset for the folder
    };
    for (const Case& c : cases) EXPECT_EQ(missing(c.header, resets, c.folder), c.missing) << c.header;
}

TEST(Globals, EveryFoldersResetPutsBackEachOfItsGlobals) {
    const fs::path root = ZEB_SOURCE_DIR;
    const std::string resets = test_support::read_file(root / "tests/support/globals.h");
    int globals = 0;
    for (const char* folder : {"app", "settings", "keyboard", "screen", "fonts", "editor", "runtime", "setup"}) {
        std::string headers;
        for (const auto& e : fs::recursive_directory_iterator(root / folder))
            if (e.is_regular_file() && e.path().extension() == ".h") headers += test_support::read_file(e.path());
        globals += int(declared_globals(headers).size());
        for (const std::string& g : missing(headers, resets, folder))
            ADD_FAILURE() << folder << "/ declares " << g << ", which reset_" << folder << "_globals leaves as it is";
    }
    EXPECT_GE(globals, 50);
}

}  // namespace
