#include <cstring>

#include "tests/settings/settings_fixture.h"
#include "tests/support/sync_faults.h"

namespace {

using MasterFile = SettingsFiles;

std::string master_with(uint8_t count, uint8_t second, size_t entries) {
    std::string f(16, '\0');
    f[0] = char(count);
    f[1] = char(second);
    for (int i = 2; i < 16; ++i) f[size_t(i)] = char(0xE0 + i);
    for (size_t i = 0; i < entries * 40; ++i) f += char('A' + i % 40);
    return f;
}

TEST_F(MasterFile, AMissingFileIsCreatedEmpty) {
    g_master_header.count = 9;
    put("CARDS/x", "");
    ASSERT_EQ(master_file_io('1', "C:\\CARDS\\"), 0);
    EXPECT_EQ(get("CARDS/CMASTER.DEF"), std::string(16, '\0'));
    EXPECT_EQ(g_master_header.count, 0);
    EXPECT_NE(g_master_entries, nullptr);
    EXPECT_EQ(master_file_io('2', "C:\\CARDS\\"), 0);
    EXPECT_EQ(g_master_entries, nullptr);
    EXPECT_EQ(get("CARDS/CMASTER.DEF"), std::string(16, '\0'));
    EXPECT_TRUE(seen.empty());
}

TEST_F(MasterFile, AddingAnEntryChangesTheFileOnlyOnStore) {
    std::string file = master_with(3, 0x42, 3);
    put("CMASTER.DEF", file);
    ASSERT_EQ(master_file_io('0', ""), 0);
    EXPECT_EQ(g_master_header.count, 4);
    EXPECT_EQ(g_master_header.second, 0x42);
    EXPECT_EQ(bytes_of(g_master_entries, 160), file.substr(16) + std::string(40, '\0'));
    EXPECT_EQ(get("CMASTER.DEF"), file);
    g_master_entries[159] = 'z';
    g_master_header.second = 0x43;
    ASSERT_EQ(master_file_io('2', ""), 0);
    std::string disk = get("CMASTER.DEF");
    ASSERT_EQ(disk.size(), 176u);
    EXPECT_EQ(disk[0], 4);
    EXPECT_EQ(disk[1], 0x43);
    EXPECT_EQ(disk.substr(2, 14), file.substr(2, 14));  // the rest of the head is the file's
    EXPECT_EQ(disk.substr(16, 120), file.substr(16));
    EXPECT_EQ(disk[175], 'z');
    EXPECT_EQ(pc::far_heap_blocks(), 0u);
}

TEST_F(MasterFile, AFullListTakesNoFurtherEntryAndLosesNone) {
    const std::string full = master_with(255, 0, 2);
    put("CMASTER.DEF", full);
    EXPECT_EQ(master_file_io('0', ""), -1);
    EXPECT_EQ(shown(), std::vector<int16_t>{ERR_TOO_MANY});
    EXPECT_EQ(master_file_io('2', ""), -1);  // nothing was loaded, nothing is stored
    EXPECT_EQ(get("CMASTER.DEF"), full);
    ASSERT_EQ(master_file_io('1', ""), 0);
    EXPECT_EQ(g_master_header.count, 255);
}

// The store writes from the block the load gave: a count raised after the
// load once read past it. The file then ends with the loaded entries, which the
// next load follows with zeros up to the count; a count lowered still cuts.
TEST_F(MasterFile, TheStoreWritesNoMoreThanTheLoadedBlock) {
    struct Case {
        uint8_t count_at_store;
        size_t entries_stored;
    } cases[] = {{200, 3}, {3, 3}, {1, 1}};
    const std::string file = master_with(3, 0x42, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.count_at_store));
        put("CMASTER.DEF", file);
        ASSERT_EQ(master_file_io('1', ""), 0);
        std::memset(g_master_entries, 'n', 3 * 40);
        g_master_header.count = c.count_at_store;
        ASSERT_EQ(master_file_io('2', ""), 0);
        const std::string stored(c.entries_stored * 40, 'n');
        EXPECT_EQ(get("CMASTER.DEF"), std::string(1, char(c.count_at_store)) + file.substr(1, 15) + stored);
        ASSERT_EQ(master_file_io('1', ""), 0);
        EXPECT_EQ(bytes_of(g_master_entries, size_t(c.count_at_store) * 40),
                  stored + std::string((c.count_at_store - c.entries_stored) * 40, '\0'));
        ASSERT_EQ(master_file_io('2', ""), 0);
    }
    EXPECT_TRUE(seen.empty());
}

TEST_F(MasterFile, ModesAreComparedAsSignedCharacters) {
    std::string file = master_with(2, 7, 2);
    put("CMASTER.DEF", file);
    ASSERT_EQ(master_file_io(char(0x90), ""), 0);  // below '0': a load
    EXPECT_EQ(g_master_header.count, 2);
    EXPECT_EQ(bytes_of(g_master_entries, 80), file.substr(16));
    pc::farfree(g_master_entries);
    g_master_entries = nullptr;
    ASSERT_EQ(master_file_io('9', "C:\\NEW\\"), -1);  // no such folder
    EXPECT_EQ(shown(), std::vector<int16_t>{ERR_NOT_FOUND});
    put("NEW/x", "");
    ASSERT_EQ(master_file_io('9', "C:\\NEW\\"), 0);  // above '2': only open or create
    EXPECT_EQ(g_master_entries, nullptr);
    EXPECT_EQ(get("NEW/CMASTER.DEF"), std::string(16, '\0'));
    EXPECT_EQ(master_file_io('2', ""), -1);  // nothing loaded: nothing written
    EXPECT_EQ(get("CMASTER.DEF"), file);
}

// A drive that is not ready, answered F, at each operation of a load. The load
// gives what the file holds, or -1 with nothing loaded, so that the store after
// it writes nothing: a head that could not be read once counted as empty (mode
// '0' then put its new entry over entry 0) and entries that could not be read as
// zeros, and the store cut or zeroed the file. The box of the operation that
// failed is the only one after the drive's own.
TEST_F(MasterFile, ALoadThatCannotReadLoadsNothing) {
    const std::string file = master_with(5, 0x42, 5);
    for (char mode : {'0', '1'}) {
        for (uint32_t at = 1; at < 8; ++at) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", operation " << at);
            put("CMASTER.DEF", file);
            int16_t r = with_not_ready_at(at, [&] { return master_file_io(mode, ""); });
            const uint8_t count = mode == '0' ? 6 : 5;
            std::string loaded = file.substr(16) + std::string(mode == '0' ? 40 : 0, '\0');
            if (r == 0) {
                EXPECT_EQ(g_master_header.count, count);
                EXPECT_EQ(g_master_header.second, 0x42);
                EXPECT_NE(g_master_entries, nullptr);
                if (g_master_header.count == count && g_master_entries) {
                    EXPECT_EQ(bytes_of(g_master_entries, loaded.size()), loaded);
                }
            } else {
                EXPECT_EQ(r, -1);
                EXPECT_EQ(g_master_entries, nullptr);
            }
            EXPECT_EQ(master_file_io('2', ""), r);
            std::string want = file;
            if (r == 0 && mode == '0') want = std::string(1, char(count)) + file.substr(1) + std::string(40, '\0');
            EXPECT_EQ(get("CMASTER.DEF"), want);
            EXPECT_EQ(pc::far_heap_blocks(), 0u);
        }
    }
}

// The look for the file fails on a drive error too (not ready, answered F):
// the creation then opens the file that is there, and once wrote a zero head
// over it, so that the load saw an empty list and the store cut the file to
// its head. Only an empty file gets the zero head.
TEST_F(MasterFile, AFileTheLookMissedKeepsItsHead) {
    install_critical_error_handler();
    const std::string file = master_with(5, 0x42, 5);
    for (char mode : {'0', '1'}) {
        SCOPED_TRACE(mode);
        put("CMASTER.DEF", file);
        seen.clear();
        answer({pc::Key::F});
        pc::dos_inject_fault({'C', pc::DosFaultKind::NotReady, 0, 1});  // the look
        ASSERT_EQ(master_file_io(mode, ""), 0);
        pc::dos_clear_faults();
        EXPECT_EQ(shown(), std::vector<int16_t>{ERR_NOT_READY});
        EXPECT_EQ(g_master_header.count, mode == '0' ? 6 : 5);
        EXPECT_EQ(g_master_header.second, 0x42);
        EXPECT_EQ(get("CMASTER.DEF"), file);
        ASSERT_EQ(master_file_io('2', ""), 0);
        std::string want = file;
        if (mode == '0') want = "\x06" + file.substr(1) + std::string(40, '\0');
        EXPECT_EQ(get("CMASTER.DEF"), want);
    }
}

TEST_F(MasterFile, ADirectoryTooLongForTheNameIsRefused) {
    std::string dir = "C:\\" + std::string(70, 'L') + "\\";
    EXPECT_EQ(master_file_io('1', dir.c_str()), -1);
    EXPECT_EQ(shown(), std::vector<int16_t>{ERR_BAD_DIRECTORY});
}

TEST_F(MasterFile, LivesInTheLibraryDirectoryOfZebDef) {
    ASSERT_TRUE(pc::dos_map_drive('D', root.string()));
    put("ZEB.DEF", record_bytes('d', 'C', "\\CARDS", 0));
    put("CARDS/CMASTER.DEF", master_with(1, 0, 1));
    char path[LIBRARY_PATH_SIZE];
    ASSERT_EQ(get_library_path(path), 0);
    ASSERT_EQ(master_file_io('1', path), 0);
    EXPECT_EQ(g_master_header.count, 1);
    EXPECT_EQ(master_file_io('2', path), 0);
}

// The store ends with the commit to disk: a disk that cannot sync the list is
// shown, as any failed step of the store is.
TEST_F(MasterFile, AStoreTheDiskCannotSyncIsShown) {
    std::string file = master_with(2, 0, 2);
    put("CMASTER.DEF", file);
    ASSERT_EQ(master_file_io('1', ""), 0);
    g_master_entries[0] = 'z';
    {
        test_support::FailingSync eio(root / "CMASTER.DEF");
        EXPECT_EQ(master_file_io('2', ""), 0);
    }
    EXPECT_EQ(shown(), std::vector<int16_t>{ERR_DRIVE});
    EXPECT_EQ(get("CMASTER.DEF"), file.substr(0, 16) + "z" + file.substr(17));
}

}  // namespace
