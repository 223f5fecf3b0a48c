// What envset really asks of the host when it stores ZEB.DEF, seen with strace:
// the record reaches the disk before the file is closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/run_program.h"
#include "tests/support/strace_log.h"

namespace e2e {
namespace {

TEST(EnvsetDurability, TheRecordIsSyncedBeforeZebDefIsClosed) {
    if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_FAIL() << "strace is not installed";
    // Leak checking cannot run under ptrace: the sanitizer build would fail for it.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing ZEB.DEF" : "new ZEB.DEF");
        std::filesystem::path c = fresh_folder("envset_durability");
        if (existing) write_file(c / "ZEB.DEF", "C" + std::string(91, '\0'));
        std::filesystem::path log = c.parent_path() / "envset_durability.strace";
        std::string cmd = "cd '" + c.string() + "' && ZEBPC_DRIVES='C=" + c.string() +
                          "' ZEBPC_DISPLAY=headless ZEBPC_KEYS='Space Tab' ASAN_OPTIONS=detect_leaks=0 strace -f -y -e trace=fsync,fdatasync,close -o '" +
                          log.string() + "' " + ZEB_ENVSET_BIN + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_EQ(read_file(c / "ZEB.DEF").substr(0, 1), "D");
        std::ifstream in(log);
        int syncs = 0;
        int closes_after_sync = 0;
        int closes = 0;
        for (std::string line; std::getline(in, line);) {
            std::string path = test_support::synced_path(line);
            if (path.size() > 8 && path.compare(path.size() - 8, 8, "/ZEB.DEF") == 0) {
                ++syncs;
            } else if (line.find("close(") != std::string::npos && line.find("/ZEB.DEF>)") != std::string::npos) {
                ++closes;
                if (syncs > 0) ++closes_after_sync;
            }
        }
        EXPECT_GT(closes, 0);
        EXPECT_GT(syncs, 0) << "ZEB.DEF was never synced";
        EXPECT_GT(closes_after_sync, 0) << "the last close came before any sync";
    }
}

}  // namespace
}  // namespace e2e
