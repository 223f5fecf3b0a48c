// Drive C after a power-on: the host's current folder as it is at that moment,
// however the folder an earlier power-on mapped has changed since, and nothing
// of what the last run did on the drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pc/dos.h"
#include "pc/dos_host.h"
#include "pc/machine.h"
#include "tests/support/folders.h"

namespace {

namespace fs = std::filesystem;

// Back in the folder the test started in, whatever it moved to.
struct KeepCurrentFolder {
    fs::path was = fs::current_path();
    ~KeepCurrentFolder() { fs::current_path(was); }
};

void note(const fs::path& folder, const std::string& text) {
    fs::create_directories(folder / "SUB");
    std::ofstream(folder / "NOTE.TXT", std::ios::binary) << text;
}

// NOTE.TXT where a relative name leads: the current directory of the current drive.
std::string read_note() {
    int16_t h = pc::dos_open("NOTE.TXT", pc::DOS_O_RDONLY | pc::DOS_O_BINARY);
    if (h < 0) return "(not opened)";
    char buf[16] = {};
    pc::dos_read(h, buf, sizeof buf - 1);
    pc::dos_close(h);
    return buf;
}

TEST(PowerOn, DriveCIsTheCurrentFolderAsAFreshMappingFindsIt) {
    struct Case {
        const char* change;
        // Gets the folder C was (the current one) and a second one; gives what
        // NOTE.TXT of C must hold after the next power-on.
        std::function<std::string(const fs::path&, const fs::path&)> make;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) { return "a"; }},
        {"the process moved to another folder",
         [](const fs::path&, const fs::path& b) {
             fs::current_path(b);
             return "b";
         }},
        {"another folder took the name",
         [](const fs::path& a, const fs::path&) {
             fs::rename(a, a.string() + ".away");
             note(a, "new");
             fs::current_path(a);
             return "new";
         }},
        // The process stays in the folder, which a fresh mapping finds under its
        // new name; the old name is a link now and never the drive.
        {"the folder moved and a link took its name",
         [](const fs::path& a, const fs::path&) {
             fs::rename(a, a.string() + ".moved");
             fs::create_directory_symlink(a.string() + ".moved", a);
             return "a";
         }},
        {"the run's drive state",
         [](const fs::path&, const fs::path& b) {
             EXPECT_TRUE(pc::dos_set_current_dir("C:\\SUB"));
             EXPECT_TRUE(pc::dos_map_drive('D', b.string()));
             EXPECT_EQ(read_note(), "(not opened)");  // in SUB
             pc::DosFault f;
             f.kind = pc::DosFaultKind::NotReady;
             pc::dos_inject_fault(f);
             return "a";
         }},
    };
    const KeepCurrentFolder keep;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const fs::path top = test_support::unique_folder("power-on");
        const fs::path a = top / "a", b = top / "b";
        note(a, "a");
        note(b, "b");
        fs::current_path(a);
        pc::reset_machine();
        ASSERT_EQ(read_note(), "a");
        const std::string expect = c.make(a, b);
        pc::reset_machine();
        EXPECT_EQ(pc::dos_host_path("C:\\"), fs::canonical(fs::current_path()).string());
        EXPECT_EQ(pc::dos_current_dir(), "C:\\");
        EXPECT_EQ(pc::dos_operation_count('C'), 0u);
        EXPECT_EQ(pc::dos_host_path("D:\\"), "");
        EXPECT_EQ(read_note(), expect);
        fs::current_path(keep.was);
    }
}

// A folder gone from under the process leaves C unmapped, as it is at a power-on
// from a folder that is not there.
TEST(PowerOn, NoDriveCWhenTheCurrentFolderIsGone) {
    const KeepCurrentFolder keep;
    const fs::path a = test_support::unique_folder("power-on") / "a";
    note(a, "a");
    fs::current_path(a);
    pc::reset_machine();
    ASSERT_EQ(read_note(), "a");
    fs::remove_all(a);
    pc::reset_machine();
    EXPECT_EQ(pc::dos_host_path("C:\\"), "");
    EXPECT_EQ(read_note(), "(not opened)");
}

}  // namespace
