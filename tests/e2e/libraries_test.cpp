// A headless run and setup never map SDL: the window is a module envset loads only
// when a window is wanted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tests/support/run_program.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

// The shared libraries a binary names as NEEDED, as readelf prints them.
std::string needed(const std::string& binary) {
    std::string out;
    FILE* p = popen(("readelf -d '" + binary + "'").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

TEST(Libraries, OnlyTheWindowModuleNeedsSdl) {
    if (!test_support::have_tool("readelf")) GTEST_SKIP() << "readelf is not installed";
    struct Case {
        const char* binary;
        bool sdl;
    };
    for (const Case& c : {Case{ZEB_ENVSET_BIN, false}, Case{ZEB_SETUP_BIN, false}, Case{ZEB_WINDOW_MODULE, true}}) {
        std::string d = needed(c.binary);
        ASSERT_NE(d.find("(NEEDED)"), std::string::npos) << c.binary << "\n" << d;
        EXPECT_EQ(d.find("libSDL2") != std::string::npos, c.sdl) << c.binary << "\n" << d;
    }
}

// The programs name the C library alone (and the loader, for thread storage): each
// more shared object is opened, mapped and relocated at every start. Sanitizer builds bring their own runtimes.
TEST(Libraries, TheProgramsNeedOnlyTheCLibrary) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build needs its runtimes";
#endif
    if (!test_support::have_tool("readelf")) GTEST_SKIP() << "readelf is not installed";
    for (const char* binary : {ZEB_ENVSET_BIN, ZEB_SETUP_BIN}) {
        std::string d = needed(binary), names;
        for (size_t at = d.find("Shared library: ["); at != std::string::npos; at = d.find("Shared library: [", at + 1)) {
            std::string name = d.substr(at + 17, d.find(']', at) - at - 17);
            if (name.rfind("ld-linux", 0) != 0) names += name + " ";
        }
        EXPECT_EQ(names, "libc.so.6 ") << binary;
    }
}

// envset exports its own code to the window module, never the C++ runtime it
// carries: a libstdc++ that a window driver loads later must not bind to ours.
TEST(Libraries, EnvsetExportsNoRuntimeOfItsOwn) {
    if (!test_support::have_tool("nm")) GTEST_SKIP() << "nm is not installed";
    std::string out;
    FILE* p = popen(("nm -D --defined-only '" + std::string(ZEB_ENVSET_BIN) + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    ASSERT_NE(out.find("reset_machine"), std::string::npos) << "the module's symbols are not exported";
    for (const char* runtime : {" _Znwm\n", " __cxa_throw\n", " _Unwind_RaiseException\n", " deflate\n"})
        EXPECT_EQ(out.find(runtime), std::string::npos) << runtime;
}

// What the dynamic loader opened in a whole run, not only what the binaries name.
TEST(Libraries, AHeadlessRunAndSetupLoadNoSdl) {
    fs::path drive = e2e::fresh_folder("libraries-headless");
    struct Case {
        std::vector<std::string> argv;
        std::map<std::string, std::string> env;
    };
    const Case cases[] = {
        {{ZEB_ENVSET_BIN}, {{"ZEBPC_DRIVES", "C=" + drive.string()}, {"ZEBPC_KEYS", "Space Tab"}}},
        {{ZEB_SETUP_BIN, "--help"}, {}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> env = c.env;
        env["LD_DEBUG"] = "files";
        e2e::RunResult r = e2e::run(c.argv, env, drive);
        EXPECT_EQ(r.exit_code, 0) << c.argv[0] << "\n" << r.err;
        EXPECT_NE(r.err.find("libc.so"), std::string::npos) << c.argv[0] << ": the loader said nothing\n" << r.err;
        EXPECT_EQ(r.err.find("libSDL2"), std::string::npos) << c.argv[0] << "\n" << r.err;
    }
}

// envset copied without its module: a wanted window is refused with one line, as when
// no display answers, and nothing is written.
TEST(Libraries, AMissingWindowModuleStopsTheStartWithOneLine) {
    fs::path folder = e2e::fresh_folder("libraries-no-module");
    fs::path drive = folder / "drive";
    fs::create_directory(drive);
    fs::copy_file(ZEB_ENVSET_BIN, folder / "envset");
    e2e::RunResult r = e2e::run((folder / "envset").string(),
                                {{"DISPLAY", test_support::dead_display()}, {"ZEBPC_DISPLAY", "window"},
                                 {"ZEBPC_DRIVES", "C=" + drive.string()}},
                                drive);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(r.err.rfind("envset: no window can be opened", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("libzeb_window.so"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(fs::is_empty(drive)) << "something was written";
}

}  // namespace
