// ./zeb.sh format, as CI runs it: the C++ lines a branch changed since it left
// main keep .clang-format's form, and a clean clone of main whose last commit is a
// merge passes, whatever the merged branch brought.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

class FormatCheck : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"git", "clang-format", "git-clang-format"})
            if (!test_support::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
        root = e2e::fresh_folder("FormatCheck");
        env = {{"HOME", root.string()},     {"GIT_AUTHOR_NAME", "t"},       {"GIT_AUTHOR_EMAIL", "t@t"},
               {"GIT_COMMITTER_NAME", "t"}, {"GIT_COMMITTER_EMAIL", "t@t"}, {"GIT_CONFIG_NOSYSTEM", "1"}};
    }
    e2e::RunResult git(const fs::path& repo, std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/env", "git", "-C", repo.string()});
        e2e::RunResult r = e2e::run(args, env, root);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        return r;
    }
    void commit(const fs::path& repo, const std::string& file, const std::string& text) {
        e2e::write_file(repo / file, text);
        git(repo, {"add", "-A"});
        git(repo, {"commit", "-q", "-m", "change " + file});
    }
    e2e::RunResult format(const fs::path& repo) {
        return e2e::run({"/bin/bash", (repo / "zeb.sh").string(), "format"}, env, repo);
    }

    fs::path root;
    std::map<std::string, std::string> env;
};

TEST_F(FormatCheck, AMergedMainPassesAndABranchIsHeldToItsOwnLines) {
    const fs::path origin = root / "origin", clone = root / "clone";
    fs::create_directories(origin);
    git(origin, {"init", "-q", "-b", "main"});
    fs::copy_file(fs::path(ZEB_SOURCE_DIR) / "zeb.sh", origin / "zeb.sh");
    fs::copy_file(fs::path(ZEB_SOURCE_DIR) / ".clang-format", origin / ".clang-format");
    commit(origin, "a.cpp", "int a() { return 1; }\n");
    // A branch of lines in a form of their own, merged into main with a commit of main's own beside it.
    git(origin, {"checkout", "-q", "-b", "side"});
    commit(origin, "b.cpp", "int   b( ) {return 2 ;}\n");
    git(origin, {"checkout", "-q", "main"});
    commit(origin, "c.cpp", "int c() { return 3; }\n");
    git(origin, {"merge", "-q", "--no-ff", "side", "-m", "Merge side"});

    git(root, {"clone", "-q", origin.string(), clone.string()});
    // Against the merge's first parent the merged lines would count as changed.
    EXPECT_NE(git(clone, {"clang-format", "--quiet", "--diff", "HEAD~1", "--"}).out, "");
    e2e::RunResult r = format(clone);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;

    // A branch is held to the lines it changed: its own, not b.cpp's.
    git(clone, {"checkout", "-q", "-b", "work"});
    commit(clone, "a.cpp", "int a() { return 1; }\nint  d( ) {return 4;}\n");
    r = format(clone);
    EXPECT_NE(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("a.cpp"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("b.cpp"), std::string::npos) << r.out;
    commit(clone, "a.cpp", "int a() { return 1; }\nint d() { return 4; }\n");
    r = format(clone);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The page's scripts and packages keep their own two-space form: the check is of C++.
    commit(clone, "page.js", "function f(x) {\n  if (x) return 1;\n  return 2;\n}\n");
    commit(clone, "package.json", "{\n  \"name\": \"p\",\n  \"private\": true\n}\n");
    r = format(clone);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // Lines not yet committed count too.
    e2e::write_file(clone / "c.cpp", "int c() { return 3; }\nint e( ){return 5;}\n");
    EXPECT_NE(format(clone).exit_code, 0);
}

}  // namespace
