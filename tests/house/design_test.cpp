// docs/DESIGN.md stays true to the tree: every folder its list names exists,
// every folder it names in passing too, and every folder that holds sources is
// in its list.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// The folders the first fenced block after the heading lists: the words that
// open its lines and end in a slash.
std::set<std::string> listed_folders(const std::string& doc, const std::string& heading) {
    std::set<std::string> out;
    const size_t at = doc.find("\n## " + heading);
    if (at == std::string::npos) return out;
    const size_t open = doc.find("\n```", at);
    if (open == std::string::npos) return out;
    const size_t body = doc.find('\n', open + 1), close = doc.find("\n```", body);
    std::istringstream lines(doc.substr(body + 1, close == std::string::npos ? std::string::npos : close - body));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == ' ') continue;  // a line of the list opens with its folder
        std::istringstream words(line);
        for (std::string w; words >> w && w.size() > 1 && w.back() == '/';) out.insert(w.substr(0, w.size() - 1));
    }
    return out;
}

// Folders the text names in code spans: `a/` or `a/b/`.
std::set<std::string> named_folders(const std::string& doc) {
    std::set<std::string> out;
    const std::regex span("`([A-Za-z_.][A-Za-z0-9_.-]*(/[A-Za-z0-9_.-]+)*)/`");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), span); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1].str());
    return out;
}

bool is_source(const fs::path& p) {
    static const std::set<std::string> exts = {".cpp", ".h",   ".js",   ".mjs",  ".html", ".css",
                                               ".sh",  ".asm", ".conf", ".dict", ".json"};
    return p.filename() == "CMakeLists.txt" || exts.count(p.extension().string());
}

// Folders below root that hold a source file; build trees, hidden folders and
// the fuzz inputs are none of them.
std::set<std::string> source_folders(const fs::path& root) {
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            if (name[0] == '.' || name.rfind("build", 0) == 0 || name == "node_modules" || rel == "fuzz/corpus" ||
                rel == "fuzz/regressions")
                it.disable_recursion_pending();
            continue;
        }
        const std::string folder = fs::relative(it->path().parent_path(), root).generic_string();
        if (it->is_regular_file() && is_source(it->path()) && folder != ".") out.insert(folder);
    }
    return out;
}

TEST(Design, TheCheckReadsTheListAndTheNames) {
    const std::string doc =
        "# D\n\n## Folders\n\nText `pc/detail/` and `tests/` and `a/b.cpp`.\n\n```\n"
        "app/        zeb_app: envset/ start-up\n"
        "tests/a/ tests/b/\n"
        "  not/ a folder line\n"
        "```\n\n## Other\n\n```\nother/\n```\n";
    EXPECT_EQ(listed_folders(doc, "Folders"), (std::set<std::string>{"app", "tests/a", "tests/b"}));
    EXPECT_EQ(listed_folders(doc, "Missing"), std::set<std::string>{});
    EXPECT_EQ(named_folders(doc), (std::set<std::string>{"pc/detail", "tests"}));
}

TEST(Design, TheFoldersOfTheDesignAreTheTreesFolders) {
    const fs::path root = ZEB_SOURCE_DIR;
    const std::string doc = test_support::read_file(root / "docs/DESIGN.md");
    const std::set<std::string> listed = listed_folders(doc, "Folders and their libraries");
    ASSERT_GE(listed.size(), 20u) << "docs/DESIGN.md lists its folders in the first block after that heading";
    for (const std::string& f : listed) EXPECT_TRUE(fs::is_directory(root / f)) << f << "/ is listed but not there";
    for (const std::string& f : named_folders(doc))
        EXPECT_TRUE(fs::is_directory(root / f)) << "`" << f << "/` is named but not there";
    const std::set<std::string> sources = source_folders(root);
    EXPECT_GE(sources.size(), 30u);
    for (const std::string& f : sources)
        EXPECT_TRUE(listed.count(f)) << f << "/ holds sources but docs/DESIGN.md does not list it";
}

}  // namespace
