// The system's code reaches the PC it runs on through the seam alone: pc/pc.h
// and the headers it gathers. The machine's insides (pc::detail, pc/detail/)
// stay out of what it names, so that a build for real DOS replaces pc/ and
// nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

const char* const SYSTEM_FOLDERS[] = {"app", "settings", "keyboard", "screen", "fonts", "editor", "runtime", "setup"};

// The quoted includes of a source, in order.
std::vector<std::string> includes_of(const std::string& source) {
    std::vector<std::string> found;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);) {
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line[hash] != '#') continue;
        const size_t word = line.find_first_not_of(" \t", hash + 1);  // "#  include" is one too
        if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
        const size_t open = line.find('"', word), close = line.find('"', open + 1);
        if (open != std::string::npos && close != std::string::npos)
            found.push_back(line.substr(open + 1, close - open - 1));
    }
    return found;
}

// What a source of the system does that the seam does not allow, one line each.
std::vector<std::string> seam_breaches(const std::string& source, const std::set<std::string>& seam) {
    std::vector<std::string> out;
    for (const std::string& inc : includes_of(source))
        if (inc.rfind("pc/", 0) == 0 && !seam.count(inc)) out.push_back("includes " + inc);
    for (const char* name : {"pc::detail", "namespace pc"})
        if (source.find(name) != std::string::npos) out.push_back(std::string("names ") + name);
    return out;
}

const std::set<std::string> SEAM_OF_CASES = {"pc/pc.h", "pc/memory.h"};

TEST(Seam, TheCheckTellsWhatBreaksTheSeam) {
    struct Case {
        const char* source;
        size_t breaches;
    };
    const Case cases[] = {
        {"#include \"pc/pc.h\"\nint f() { return pc::peekb(0, 0); }\n", 0},
        {"#include \"pc/memory.h\"\n#include \"screen/planes.h\"\n", 0},
        {"#include <pc/anything.h>\n", 0},  // not ours: the system's own are quoted
        {"#include \"pc/detail/memory.h\"\n", 1},
        {"  #  include \"pc/detail.h\"\n", 1},
        {"#include \"pc/detail.h\"\n", 1},
        {"#include \"pc/machine.h\"\n", 1},
        {"#include \"pc/pc.h\"\nuint8_t* p = pc::detail::g_memory;\n", 1},
        {"namespace pc { void mine(); }\n", 1},  // a way to name detail:: unqualified
        {"#include \"pc/vga.h\"\nauto x = pc::detail::g_vga_path;\n", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(seam_breaches(c.source, SEAM_OF_CASES).size(), c.breaches) << c.source;
}

TEST(Seam, TheSystemsCodeReachesThePcThroughTheSeamAlone) {
    const fs::path root = ZEB_SOURCE_DIR;
    // The seam is what pc/pc.h gathers, read from it.
    std::set<std::string> seam = {"pc/pc.h"};
    for (const std::string& inc : includes_of(test_support::read_file(root / "pc/pc.h"))) seam.insert(inc);
    ASSERT_GE(seam.size(), 8u) << "pc/pc.h gathers the seam's headers";
    for (const std::string& h : seam) {
        EXPECT_TRUE(fs::exists(root / h)) << h;
        EXPECT_NE(h.rfind("pc/detail", 0), 0u) << "pc/pc.h gathers an inside: " << h;
    }

    int sources = 0;
    for (const char* folder : SYSTEM_FOLDERS) {
        ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            ++sources;
            for (const std::string& b : seam_breaches(test_support::read_file(e.path()), seam))
                ADD_FAILURE() << fs::relative(e.path(), root).string() << " " << b;
        }
    }
    EXPECT_GE(sources, 50);
}

}  // namespace
