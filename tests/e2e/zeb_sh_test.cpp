// ./zeb.sh run as a newcomer meets it: what it builds, and the demonstration it
// ends in (host/demo.sh) without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

void write_script(const fs::path& p, const std::string& text) {
    e2e::write_file(p, "#!/bin/sh\n" + text);
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// zeb.sh in a copy of its folder, with a cmake that only notes what it is asked
// and leaves a stand-in envset, and with every package installed. The run builds
// the two programs, which the README's examples run after it, and no test.
TEST(ZebSh, RunBuildsBothProgramsAndNothingElse) {
    const fs::path root = e2e::fresh_folder("ZebSh.RunBuildsBothProgramsAndNothingElse");
    const fs::path repo = root / "repo", bin = root / "bin";
    fs::create_directories(repo / "host");
    fs::create_directories(bin);
    fs::copy_file(fs::path(ZEB_SOURCE_DIR) / "zeb.sh", repo / "zeb.sh");
    fs::copy_file(fs::path(ZEB_SOURCE_DIR) / "host" / "demo.sh", repo / "host" / "demo.sh");
    write_script(bin / "dpkg-query", "printf 'install ok installed'\n");
    write_script(bin / "cmake",
                 "echo \"$*\" >> \"" + (root / "cmake.log").string() + "\"\n"
                 "if [ \"$1\" = --build ]; then\n"
                 "  mkdir -p \"$2/host\" && printf '#!/bin/sh\\nexit 0\\n' > \"$2/host/envset\" && chmod +x \"$2/host/envset\"\n"
                 "fi\n");
    auto r = e2e::run({"/bin/bash", (repo / "zeb.sh").string(), "run"},
                      {{"PATH", bin.string() + ":/usr/bin:/bin"}, {"ZEBPC_SNAPSHOT", (root / "demo.png").string()}},
                      repo);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string log = e2e::read_file(root / "cmake.log");
    size_t builds = 0;
    for (size_t at = log.find("--build"); at != std::string::npos; at = log.find("--build", at + 1)) {
        ++builds;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find("--target envset setup"), std::string::npos) << line;
    }
    EXPECT_EQ(builds, 1u) << log;
}

// Without a display the demonstration steps the library drive on and selects the
// directory item: the README's EGA picture, however often it runs.
TEST(ZebSh, DemonstrationShowsTheReadmePictureEveryTime) {
    const fs::path root = e2e::fresh_folder("ZebSh.DemonstrationShowsTheReadmePictureEveryTime");
    e2e::Picture want;
    ASSERT_TRUE(e2e::read_png(fs::path(ZEB_SOURCE_DIR) / "docs" / "envset-ega.png", want));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const fs::path shot = root / ("demo" + std::to_string(run) + ".png");
        auto r = e2e::run({"/bin/bash", (fs::path(ZEB_SOURCE_DIR) / "host" / "demo.sh").string(), ZEB_ENVSET_BIN},
                          {{"ENVSET_DEMO_DRIVE", (root / "drive").string()}, {"ZEBPC_SNAPSHOT", shot.string()}},
                          root);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(shot.string()), std::string::npos) << r.out;
        e2e::Picture got;
        ASSERT_TRUE(e2e::read_png(shot, got));
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_TRUE(got.rgb == want.rgb) << "the demonstration does not show docs/envset-ega.png";
    }
}

}  // namespace
