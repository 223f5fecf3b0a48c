// The drive folder as a sandbox: links that stay inside lead on, links out lead
// nowhere, and a neighbour who swaps a folder for a link while the program works
// never gets a file outside the drive created, changed or deleted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "dos_fixture.h"

namespace {

namespace fs = std::filesystem;

using Sandbox = DosDrive;

std::string read_dos(const char* name) {
    int16_t h = pc::dos_open(name, pc::DOS_O_RDONLY | pc::DOS_O_BINARY);
    if (h < 0) return "<errno " + std::to_string(pc::dos_errno) + ">";
    char buf[64];
    int16_t n = pc::dos_read(h, buf, sizeof buf);
    pc::dos_close(h);
    return std::string(buf, size_t(n < 0 ? 0 : n));
}

TEST_F(Sandbox, LinksThatStayInsideTheDriveLeadOn) {
    put("Data/F.TXT", "data");
    put("Data/Deep/G.TXT", "deep");
    fs::create_directory_symlink("Data", root / "LDIR");                         // relative, a folder
    fs::create_directory_symlink(fs::canonical(root) / "Data", root / "ABS");    // absolute, into the drive
    fs::create_symlink("Data/F.TXT", root / "LF.TXT");                           // a file
    fs::create_directory_symlink("../../Data", root / "Data/Deep/BACK");        // up and down again
    fs::create_directory_symlink("LDIR", root / "CHAIN");                        // a link to a link
    fs::create_symlink("../F.TXT", root / "Data/Deep/UPF");
    struct Case {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"C:\\LDIR\\F.TXT", "data"},          {"c:\\abs\\deep\\g.txt", "deep"},
        {"C:\\LF.TXT", "data"},               {"C:\\DATA\\DEEP\\BACK\\DEEP\\G.TXT", "deep"},
        {"C:\\CHAIN\\DEEP\\G.TXT", "deep"},  {"C:\\LDIR\\DEEP\\UPF", "data"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_dos(c.name), c.bytes) << c.name;

    // New names through a linked folder land in the folder it leads to.
    int16_t h = pc::dos_creat("C:\\CHAIN\\NEW.TXT", pc::DOS_S_IWRITE);
    ASSERT_GE(h, 0);
    pc::dos_write(h, "n", 1);
    pc::dos_close(h);
    EXPECT_EQ(get("Data/NEW.TXT"), "n");
    EXPECT_EQ(pc::dos_mkdir("C:\\LDIR\\SUB"), 0);
    EXPECT_TRUE(fs::is_directory(root / "Data/SUB"));
    EXPECT_EQ(pc::dos_replace("C:\\LDIR\\NEW.TXT", "C:\\ABS\\F.TXT"), 0);
    EXPECT_EQ(get("Data/F.TXT"), "n");
    ASSERT_TRUE(pc::dos_set_current_dir("C:\\LDIR\\DEEP"));
    EXPECT_EQ(pc::dos_current_dir(), "C:\\LDIR\\Deep");
    EXPECT_EQ(read_dos("G.TXT"), "deep");

    // A replacement takes the place of the file a linked name leads to: DOS sees
    // one file there.
    put("S.$$$", "r");
    ASSERT_EQ(pc::dos_replace("C:\\S.$$$", "C:\\LF.TXT"), 0);
    EXPECT_TRUE(fs::is_symlink(root / "LF.TXT"));
    EXPECT_EQ(get("Data/F.TXT"), "r");

    // Renaming and deleting a linked file act on the link, as on the host.
    ASSERT_EQ(pc::dos_rename("C:\\LF.TXT", "C:\\LG.TXT"), 0);
    EXPECT_TRUE(fs::is_symlink(root / "LG.TXT"));
    ASSERT_EQ(pc::dos_unlink("C:\\LG.TXT"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "LG.TXT")));
    EXPECT_EQ(get("Data/F.TXT"), "r");
}

TEST_F(Sandbox, LinksLeadingOutOfTheDriveAreNotFound) {
    fs::path outside = root.parent_path() / (root.filename().string() + "-out");
    fs::create_directories(outside);
    std::ofstream(outside / "F.TXT") << "outside";
    put("Data/x", "");
    fs::create_directory_symlink("../Data/../../" + outside.filename().string(), root / "Data/OUT");
    fs::create_directory_symlink(outside, root / "ABSOUT");
    fs::create_symlink("LOOP", root / "LOOP");
    fs::create_directory_symlink("/", root / "HOSTROOT");
    const char* names[] = {"C:\\DATA\\OUT\\F.TXT", "C:\\ABSOUT\\F.TXT", "C:\\LOOP", "C:\\LOOP\\F.TXT",
                           "C:\\HOSTROOT\\ETC\\PASSWD"};
    for (const char* n : names) {
        pc::dos_errno = 0;
        EXPECT_LT(pc::dos_open(n, pc::DOS_O_RDWR | pc::DOS_O_CREAT, pc::DOS_S_IWRITE), 0) << n;
        EXPECT_EQ(pc::dos_errno, pc::DOS_ENOENT) << n;
    }
    EXPECT_NE(pc::dos_unlink("C:\\ABSOUT\\F.TXT"), 0);
    EXPECT_NE(pc::dos_rename("C:\\DATA\\x", "C:\\DATA\\OUT\\x"), 0);
    EXPECT_FALSE(pc::dos_set_current_dir("C:\\ABSOUT"));
    EXPECT_EQ(fs::directory_iterator(outside)->path().filename(), "F.TXT");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    std::ifstream in(outside / "F.TXT");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
    fs::remove_all(outside);
}

// name -> bytes and inode: a file replaced by another one counts as changed.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st;
        ::lstat(e.path().c_str(), &st);
        std::string bytes = "folder";
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(e.path(), std::ios::binary);
            bytes = std::string(std::istreambuf_iterator<char>(in), {});
        }
        m[fs::relative(e.path(), dir).string()] = std::to_string(st.st_ino) + ":" + bytes;
    }
    return m;
}

// Another process with write access to a folder of the drive, or to the folder
// the drive is on, swaps that folder for a link out and back again, as fast as
// it can, while the program creates, writes, truncates, renames, replaces and
// deletes files in it. A call finds the drive's own folder or none (the disk
// is out for as long as the link is there), never the one outside.
TEST(SandboxRace, ASwappedFolderNeverLetsACallOutOfTheDrive) {
    struct Case {
        const char* what;
        const char* swapped;  // below the base: the folder and its link out
        const char* link;
        const char* dir;      // where the calls go, in DOS
    };
    const Case cases[] = {
        {"a folder of the drive", "c/SUB", "c/LNK", "C:\\SUB\\"},
        {"the drive's folder", "c", "lnk", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In memory: many rounds in little time.
        const fs::path base = test_support::unique_folder("race", test_support::Medium::Memory),
                       drive = base / "c", outside = base / "out";
        fs::create_directories(base / c.swapped);
        fs::create_directories(outside);
        for (const char* n : {"F.TXT", "NEW.TXT", "REN.TXT", "T.TXT", "S.$$$", "LOG.TXT"})
            std::ofstream(outside / n) << "outside";
        std::ofstream(base / c.swapped / "F.TXT") << "inside";
        fs::create_directory_symlink(outside, base / c.link);
        const auto before = snapshot(outside);

        pc::reset_machine();
        ASSERT_TRUE(pc::dos_map_drive('C', drive.string()));
        const auto host_fds = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()); };
        const auto fds_before = host_fds();

        constexpr long ROUNDS = 10000;
        std::atomic<long> rounds{0};
        std::atomic<bool> stop{false};
        std::atomic<int> swap_error{0};
        std::thread swapper([&] {
            const std::string folder = (base / c.swapped).string(), lnk = (base / c.link).string();
            while (!stop || rounds < ROUNDS) {
                for (int i = 0; i < 2; ++i)
                    if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, lnk.c_str(), RENAME_EXCHANGE) != 0) {
                        swap_error = errno;
                        return;
                    }
                ++rounds;
            }
        });
        const std::string dir = c.dir;
        auto name = [&dir](const char* n) { return dir + n; };
        long calls = 0;
        auto write_new = [](const std::string& n) {
            int16_t h = pc::dos_creat(n.c_str(), pc::DOS_S_IREAD | pc::DOS_S_IWRITE);
            if (h < 0) return;
            pc::dos_write(h, "dos", 3);
            pc::dos_close(h);
        };
        while ((rounds < ROUNDS || calls < 2000) && swap_error == 0) {
            write_new(name("NEW.TXT"));
            int16_t h = pc::dos_open(name("F.TXT").c_str(), pc::DOS_O_RDWR | pc::DOS_O_BINARY);
            if (h >= 0) {
                pc::dos_write(h, "dos", 3);
                pc::dos_close(h);
            }
            h = pc::dos_open(name("F.TXT").c_str(), pc::DOS_O_WRONLY | pc::DOS_O_TRUNC);
            if (h >= 0) pc::dos_close(h);
            pc::dos_rename(name("NEW.TXT").c_str(), name("REN.TXT").c_str());
            pc::dos_unlink(name("REN.TXT").c_str());
            write_new(name("S.$$$"));
            pc::dos_replace(name("S.$$$").c_str(), name("T.TXT").c_str());
            pc::dos_mkdir(name("DIR").c_str());
            if (pc::DosFile* f = pc::dos_fopen(name("LOG.TXT").c_str(), "a")) {
                pc::dos_fputs("dos\n", f);
                pc::dos_fclose(f);
            }
            calls += 9;
        }
        stop = true;
        swapper.join();
        ASSERT_EQ(swap_error, 0) << std::strerror(swap_error);
        EXPECT_GE(rounds, ROUNDS);
        EXPECT_EQ(snapshot(outside), before) << "after " << calls << " calls and " << rounds << " rounds";
        EXPECT_EQ(host_fds(), fds_before);  // every folder descriptor of the walks is closed again
        pc::reset_machine();  // gives up the drive's folder before it goes
        fs::remove_all(base);
    }
}

}  // namespace
