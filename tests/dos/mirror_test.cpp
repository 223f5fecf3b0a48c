// The host's mirror of a drive (the page's storage) hears of each change once,
// file by file, and its failures are the DOS call's.
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dos_fixture.h"

namespace {

std::vector<std::string> g_heard;  // "written F.DAT", "removed F.DAT", ...
std::deque<int> g_results;         // what the next changes answer (0 when empty)
std::vector<uint16_t> g_critical;  // error codes INT 24h was asked with
std::deque<int16_t> g_answers;
std::function<void()> g_on_refresh;  // the page's: what is stored comes back

std::string host_name(int fd, const char* name) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    std::string path = n > 0 ? std::string(target, size_t(n)) : "?";
    if (name) path += std::string("/") + name;
    return path.substr(path.find_last_of('/') + 1);
}

int recording_mirror(pc::MirrorEvent e, int a, const char* name, int b, const char* name2) {
    switch (e) {
        case pc::MirrorEvent::Refresh:
            g_heard.push_back("refresh");
            if (g_on_refresh) g_on_refresh();
            return 0;
        case pc::MirrorEvent::Written: g_heard.push_back("written " + host_name(a, nullptr)); break;
        case pc::MirrorEvent::Removed: g_heard.push_back("removed " + host_name(a, name)); break;
        case pc::MirrorEvent::Renamed:
            g_heard.push_back("renamed " + host_name(a, name) + " " + host_name(b, name2));
            break;
        case pc::MirrorEvent::Folder: g_heard.push_back("folder " + host_name(a, name)); break;
    }
    int r = g_results.empty() ? 0 : g_results.front();
    if (!g_results.empty()) g_results.pop_front();
    return r;
}

void recording_handler(uint16_t, uint16_t code, pc::FarAddr) {
    g_critical.push_back(code);
    resume_with_next(g_answers);
}

class Mirror : public DosDrive {
protected:
    void SetUp() override {
        DosDrive::SetUp();
        g_heard.clear();
        g_results.clear();
        g_critical.clear();
        g_answers.clear();
        g_on_refresh = nullptr;
        pc::dos_harderr(recording_handler);
        pc::dos_set_mirror(recording_mirror);
    }
    void TearDown() override {
        pc::dos_set_mirror(nullptr);
        DosDrive::TearDown();
    }
    // What the mirror heard besides the refreshes.
    static std::vector<std::string> changes() {
        std::vector<std::string> out;
        for (const auto& h : g_heard)
            if (h != "refresh") out.push_back(h);
        return out;
    }
    static constexpr uint16_t RW_BIN = pc::DOS_O_RDWR | pc::DOS_O_BINARY;
    using V = std::vector<std::string>;
};

TEST_F(Mirror, HearsEachChangeOnceAndNothingOfWhatWasOnlyRead) {
    struct Case {
        const char* what;
        void (*run)();
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"read and closed",
         [] {
             int16_t h = pc::dos_open("C:\\OLD.DAT", RW_BIN);
             char buf[8];
             pc::dos_read(h, buf, sizeof buf);
             pc::dos_close(h);
         },
         {}},
        {"created, written, closed",
         [] {
             int16_t h = pc::dos_creat("C:\\NEW.DAT", pc::DOS_S_IWRITE);
             pc::dos_write(h, "abc", 3);
             pc::dos_close(h);
         },
         {"written NEW.DAT"}},
        {"committed, then closed",
         [] {
             int16_t h = pc::dos_open("C:\\OLD.DAT", RW_BIN);
             pc::dos_write(h, "x", 1);
             pc::dos_commit(h);
             pc::dos_close(h);
         },
         {"written OLD.DAT"}},
        {"committed twice with a write between",
         [] {
             int16_t h = pc::dos_open("C:\\OLD.DAT", RW_BIN);
             pc::dos_commit(h);
             pc::dos_write(h, "x", 1);
             pc::dos_commit(h);
             pc::dos_commit(h);
             pc::dos_close(h);
         },
         {"written OLD.DAT"}},
        {"length set",
         [] {
             int16_t h = pc::dos_open("C:\\OLD.DAT", RW_BIN);
             pc::dos_chsize(h, 1);
             pc::dos_close(h);
         },
         {"written OLD.DAT"}},
        {"deleted", [] { pc::dos_unlink("C:\\old.dat"); }, {"removed OLD.DAT"}},
        {"renamed", [] { pc::dos_rename("C:\\OLD.DAT", "C:\\NEW.DAT"); }, {"renamed OLD.DAT NEW.DAT"}},
        {"put in place", [] { pc::dos_replace("C:\\OLD.DAT", "C:\\KEEP.DAT"); }, {"renamed OLD.DAT KEEP.DAT"}},
        {"folder made", [] { pc::dos_mkdir("C:\\SUB"); }, {"folder SUB"}},
        {"a failed delete", [] { pc::dos_unlink("C:\\NONE.DAT"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remove();
        root.clear();
        map();
        put("OLD.DAT", "old");
        put("KEEP.DAT", "keep");
        g_heard.clear();
        c.run();
        EXPECT_EQ(changes(), c.heard);
    }
}

// Each call that looks a name up first lets the mirror bring in what others
// stored; reads and writes through a handle do not wait for that.
TEST_F(Mirror, NameLookupsRefreshFirst) {
    put("OLD.DAT", "old");
    int16_t h = pc::dos_open("C:\\OLD.DAT", RW_BIN);
    EXPECT_EQ(g_heard, V{"refresh"});
    char buf[4];
    pc::dos_read(h, buf, 3);
    pc::dos_write(h, "x", 1);
    pc::dos_lseek(h, 0, pc::DOS_SEEK_SET);
    EXPECT_EQ(g_heard, V{"refresh"});
    pc::dos_access("C:\\OLD.DAT", 0);
    EXPECT_EQ(g_heard, (V{"refresh", "refresh"}));
    pc::dos_close(h);
    EXPECT_EQ(changes(), V{"written OLD.DAT"});
}

// A full store fails the call as a full disk (no critical error); any other
// failure is a drive failure that INT 24h may retry. Either way the store is
// not offered again at the close.
TEST_F(Mirror, AFailedStoreIsTheCallsError) {
    put("OLD.DAT", "old");
    int16_t h = pc::dos_open("C:\\OLD.DAT", RW_BIN);
    pc::dos_write(h, "new", 3);
    g_results = {ENOSPC};
    EXPECT_EQ(pc::dos_commit(h), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_ENOSPC);
    EXPECT_TRUE(g_critical.empty());
    EXPECT_EQ(pc::dos_close(h), 0);
    EXPECT_EQ(changes(), V{"written OLD.DAT"});

    g_heard.clear();
    h = pc::dos_open("C:\\OLD.DAT", RW_BIN);
    pc::dos_write(h, "new", 3);
    g_results = {EIO, EIO};
    g_answers = {1, 3};  // retry, then fail
    EXPECT_EQ(pc::dos_close(h), -1);
    EXPECT_EQ(pc::dos_errno, pc::DOS_EINVAL);
    EXPECT_EQ(g_critical, (std::vector<uint16_t>{12, 12}));
    EXPECT_EQ(changes(), (V{"written OLD.DAT", "written OLD.DAT"}));

    // A delete that was not kept: the retry's refresh brings the stored file back
    // to the host's disk, and the delete is made and offered again.
    g_heard.clear();
    g_critical.clear();
    g_results = {EIO};
    g_answers = {1};
    g_on_refresh = [this] {
        if (!exists("OLD.DAT")) put("OLD.DAT", "old");
    };
    EXPECT_EQ(pc::dos_unlink("C:\\OLD.DAT"), 0);
    EXPECT_EQ(g_critical, std::vector<uint16_t>{12});
    EXPECT_EQ(changes(), (V{"removed OLD.DAT", "removed OLD.DAT"}));
    EXPECT_FALSE(exists("OLD.DAT"));

    // So with a replacement not kept: the old file and the scratch come back as
    // stored, and the retry puts the scratch in place again.
    g_heard.clear();
    g_critical.clear();
    put("NEW.TMP", "new");
    put("KEEP.DAT", "old");
    g_results = {EIO};
    g_answers = {1};
    g_on_refresh = [this] {
        if (!exists("NEW.TMP")) put("NEW.TMP", "new");
        put("KEEP.DAT", "old");
    };
    EXPECT_EQ(pc::dos_replace("C:\\NEW.TMP", "C:\\KEEP.DAT"), 0);
    EXPECT_EQ(g_critical, std::vector<uint16_t>{12});
    EXPECT_EQ(changes(), (V{"renamed NEW.TMP KEEP.DAT", "renamed NEW.TMP KEEP.DAT"}));
    EXPECT_EQ(get("KEEP.DAT"), "new");
    EXPECT_FALSE(exists("NEW.TMP"));
}

// A commit that fails before the store was asked (the drive, or the host's
// sync) leaves the change to be offered at the close.
TEST_F(Mirror, ACommitThatNeverReachedTheStoreLeavesItToTheClose) {
    put("OLD.DAT", "old");
    int16_t h = pc::dos_open("C:\\OLD.DAT", RW_BIN);
    pc::dos_write(h, "new", 3);
    pc::dos_inject_fault({'C', pc::DosFaultKind::GeneralFailure, 0, 1});
    g_answers = {3};  // fail
    EXPECT_EQ(pc::dos_commit(h), -1);
    EXPECT_EQ(g_critical, std::vector<uint16_t>{12});
    EXPECT_TRUE(changes().empty());
    EXPECT_EQ(pc::dos_close(h), 0);
    EXPECT_EQ(changes(), V{"written OLD.DAT"});
}

}  // namespace
