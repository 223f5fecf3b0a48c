#include <cstring>

#include "tests/settings/settings_fixture.h"
#include "tests/support/sync_faults.h"

namespace {

using EnvFile = SettingsFiles;

TEST_F(EnvFile, FoundNowhereItIsCreatedWithDefaults) {
    std::memset(&g_env_record, 0x55, sizeof g_env_record);
    ASSERT_EQ(env_file_io('r'), 0);
    EXPECT_EQ(g_env_record.library_drive, 'C');
    EXPECT_EQ(g_env_record.work_drive, 'C');
    EXPECT_STREQ(reinterpret_cast<const char*>(g_env_record.directory), "ZEBDATA");
    EXPECT_EQ(g_env_record.year, 26);
    EXPECT_EQ(g_env_record.month, 3);
    EXPECT_EQ(g_env_record.day, 7);
    EXPECT_EQ(g_env_record.table_count, 0);
    EXPECT_EQ(get("ZEB.DEF").size(), 92u);
    EXPECT_EQ(env_file_io('w'), 0);
    EXPECT_EQ(g_env_handle, -1);
    std::string disk = get("ZEB.DEF");
    EXPECT_EQ(disk, bytes_of(&g_env_record, 92));
    EXPECT_TRUE(seen.empty());
}

TEST_F(EnvFile, AReadAndAWriteChangeOnlyTheDate) {
    std::string file = record_bytes('D', 'E', "\\CARDS", 2);
    file[50] = 90;  // the last use, in 1990
    for (int i = 92; i < 256 + 2 * 106; ++i) file += char(i * 7);
    put("ZEB.DEF", file);
    ASSERT_EQ(env_file_io('r'), 0);
    ASSERT_EQ(env_file_io('w'), 0);
    std::string after = get("ZEB.DEF");
    ASSERT_EQ(after.size(), file.size());
    std::string expected = file;
    const int16_t date[3] = {26, 3, 7};
    std::memcpy(expected.data() + 50, date, 6);
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(seen.empty());
}

TEST_F(EnvFile, TheFileAlongPathIsUsedAndNoneIsCreated) {
    put("BIN/zeb.def", record_bytes('F', 'G', "LIB", 0));
    put("WORK/x", "");
    ASSERT_TRUE(pc::dos_set_current_dir("C:\\WORK"));
    pc::dos_set_environment("PATH", "C:\\NONE;C:\\BIN");
    ASSERT_EQ(env_file_io('r'), 0);
    EXPECT_EQ(g_env_record.library_drive, 'F');
    env_file_io('w');
    EXPECT_FALSE(exists("WORK/ZEB.DEF"));
    EXPECT_EQ(get("BIN/zeb.def")[50], 26);
}

TEST_F(EnvFile, AShortFileFillsOnlyTheBytesItHas) {
    put("ZEB.DEF", "AB");
    std::memset(&g_env_record, 0, sizeof g_env_record);
    std::memcpy(g_env_record.directory, "KEPT", 5);
    ASSERT_EQ(env_file_io('r'), 0);
    EXPECT_EQ(g_env_record.library_drive, 'A');
    EXPECT_EQ(g_env_record.work_drive, 'B');
    EXPECT_STREQ(reinterpret_cast<const char*>(g_env_record.directory), "KEPT");
    env_file_io('w');
    EXPECT_EQ(get("ZEB.DEF").size(), 92u);
}

TEST_F(EnvFile, OtherModesDoNothing) {
    put("ZEB.DEF", record_bytes('C', 'C', "ZEBDATA", 0));
    std::string before = get("ZEB.DEF");
    EXPECT_EQ(env_file_io('x'), -1);
    EXPECT_EQ(g_env_handle, -1);
    ASSERT_EQ(env_file_io('r'), 0);
    for (char m : {'3', 'r', '\0', char(0xB0)}) EXPECT_EQ(env_table_io(m), -1);
    EXPECT_EQ(g_env_table, nullptr);
    g_env_record.year = 0;  // undo the stamp, so the write gives the file back
    g_env_record.month = 0;
    g_env_record.day = 0;
    env_file_io('w');
    EXPECT_EQ(get("ZEB.DEF"), before);
    EXPECT_EQ(env_table_io('1'), -1);  // the file is closed
}

TEST_F(EnvFile, ADefaultTableOnANewFileIs2800Bytes) {
    ASSERT_EQ(env_file_io('r'), 0);
    ASSERT_EQ(env_table_io('0'), 0);
    EXPECT_EQ(g_env_record.table_count, 24);
    ASSERT_NE(g_env_table, nullptr);
    ASSERT_EQ(env_table_io('2'), 0);
    EXPECT_EQ(g_env_table, nullptr);
    ASSERT_EQ(env_file_io('w'), 0);
    std::string disk = get("ZEB.DEF");
    ASSERT_EQ(disk.size(), 2800u);
    EXPECT_EQ(disk.substr(92), std::string(2800 - 92, '\0'));
    EXPECT_EQ(uint8_t(disk[56]), 24);
    EXPECT_EQ(pc::far_heap_blocks(), 0u);
}

TEST_F(EnvFile, ATableIsLoadedStoredAndCutToItsLength) {
    std::string file = record_bytes('C', 'C', "ZEBDATA", 3);
    std::string head_rest(164, 'h');
    std::string table;
    for (int i = 0; i < 2 * 106 + 50; ++i) table += char('a' + i % 26);  // the third entry is short
    put("ZEB.DEF", file + head_rest + table);
    ASSERT_EQ(env_file_io('r'), 0);
    ASSERT_EQ(env_table_io('1'), 0);
    EXPECT_EQ(bytes_of(g_env_table, 3 * 106), table + std::string(56, '\0'));
    g_env_table[0] = 'Z';
    ASSERT_EQ(env_table_io('2'), 0);
    std::string disk = get("ZEB.DEF");
    ASSERT_EQ(disk.size(), 256u + 3 * 106);  // extended with zeros
    EXPECT_EQ(disk.substr(92, 164), head_rest);
    EXPECT_EQ(disk.substr(256), "Z" + table.substr(1) + std::string(56, '\0'));
    g_env_record.table_count = 1;
    ASSERT_EQ(env_table_io('1'), 0);
    ASSERT_EQ(env_table_io('2'), 0);
    env_file_io('w');
    EXPECT_EQ(get("ZEB.DEF").size(), 256u + 106);  // and cut
    EXPECT_TRUE(seen.empty());
}

// The store writes from the block the load gave. A count raised after the
// load once made it read past the block and put heap bytes into ZEB.DEF; now
// the file ends with the loaded entries, and those the count adds read as zeros
// at the next load. A count lowered after the load still cuts the table.
TEST_F(EnvFile, TheStoreWritesNoMoreThanTheLoadedBlock) {
    struct Case {
        uint16_t count_at_store;
        size_t entries_stored;
    } cases[] = {{6, 3}, {3, 3}, {1, 1}};
    const std::string file = record_bytes('C', 'C', "ZEBDATA", 3) + std::string(164, 'h') + std::string(3 * 106, 'o');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count_at_store);
        put("ZEB.DEF", file);
        ASSERT_EQ(env_file_io('r'), 0);
        ASSERT_EQ(env_table_io('1'), 0);
        std::memset(g_env_table, 'n', 3 * 106);
        g_env_record.table_count = c.count_at_store;
        ASSERT_EQ(env_table_io('2'), 0);
        ASSERT_EQ(env_file_io('w'), 0);
        const std::string stored(c.entries_stored * 106, 'n');
        EXPECT_EQ(get("ZEB.DEF").substr(92), file.substr(92, 164) + stored);
        ASSERT_EQ(env_file_io('r'), 0);
        ASSERT_EQ(env_table_io('1'), 0);
        EXPECT_EQ(bytes_of(g_env_table, size_t(c.count_at_store) * 106),
                  stored + std::string((c.count_at_store - c.entries_stored) * 106, '\0'));
        ASSERT_EQ(env_table_io('2'), 0);
        env_file_io('w');
    }
    EXPECT_TRUE(seen.empty());
}

TEST_F(EnvFile, ACountAbove618KeepsTheWholeTable) {
    const uint16_t count = 700;
    std::string table(size_t(count) * 106, '\0');
    for (size_t i = 0; i < table.size(); ++i) table[i] = char(i * 31 + 1);
    std::string file = record_bytes('C', 'C', "ZEBDATA", count) + std::string(164, '\0') + table;
    put("ZEB.DEF", file);
    ASSERT_EQ(env_file_io('r'), 0);
    ASSERT_EQ(env_table_io('1'), 0);
    EXPECT_EQ(bytes_of(g_env_table, table.size()), table);
    ASSERT_EQ(env_table_io('2'), 0);
    env_file_io('w');
    EXPECT_EQ(get("ZEB.DEF").substr(256), table);
    EXPECT_TRUE(seen.empty());
}

TEST_F(EnvFile, ATableTooBigForMemoryIsNeitherLoadedNorStored) {
    std::string file = record_bytes('C', 'C', "ZEBDATA", 60000) + std::string(300, 't');
    put("ZEB.DEF", file);
    ASSERT_EQ(env_file_io('r'), 0);
    EXPECT_EQ(env_table_io('1'), -1);
    EXPECT_EQ(shown(), std::vector<int16_t>{ERR_NO_MEMORY});
    EXPECT_EQ(env_table_io('2'), -1);
    g_env_record.year = g_env_record.month = g_env_record.day = 0;
    env_file_io('w');
    EXPECT_EQ(get("ZEB.DEF"), file);
}

TEST_F(EnvFile, AReadOnlyFileCannotBeOpened) {
    put("ZEB.DEF", record_bytes('C', 'C', "ZEBDATA", 0));
    chmod((root / "ZEB.DEF").c_str(), 0444);
    EXPECT_EQ(env_file_io('r'), -1);
    EXPECT_EQ(shown(), std::vector<int16_t>{ERR_NOT_FOUND});
    char out[LIBRARY_PATH_SIZE] = "junk";
    EXPECT_EQ(get_library_path(out), -1);
    EXPECT_STREQ(out, "");
    // The write that ends a dialog over such a file stores nothing and says
    // so in its result only: the user saw the open fail.
    g_env_record.library_drive = 'D';
    EXPECT_EQ(env_file_io('w'), -1);
    EXPECT_EQ(shown(), (std::vector<int16_t>{ERR_NOT_FOUND, ERR_NOT_FOUND}));
    EXPECT_EQ(get("ZEB.DEF"), record_bytes('C', 'C', "ZEBDATA", 0));
}

TEST_F(EnvFile, LibraryPathFromTheRecord) {
    struct Case {
        uint8_t drive;
        const char* directory;
        const char* path;
    } cases[] = {
        {'d', "\\CARDS", "d:\\CARDS\\"},
        {'C', "A\\", "C:A\\"},
        {'C', "ZEBDATA", "C:ZEBDATA\\"},
        {'E', "", "E:\\"},
    };
    for (const Case& c : cases) {
        put("ZEB.DEF", record_bytes(c.drive, 'C', c.directory, 0));
        char out[LIBRARY_PATH_SIZE];
        ASSERT_EQ(get_library_path(out), 0);
        EXPECT_STREQ(out, c.path);
        EXPECT_EQ(g_env_handle, -1);
        EXPECT_EQ(get("ZEB.DEF")[50], 26);  // the write stored the fresh date
    }
    EXPECT_TRUE(seen.empty());
}

TEST_F(EnvFile, ADirectoryWithoutItsZeroIsCutNotOverrun) {
    std::string file = record_bytes('C', 'C', "", 0);
    std::memset(file.data() + 2, 'D', 48);
    put("ZEB.DEF", file);
    char out[LIBRARY_PATH_SIZE + 16];
    std::memset(out, 0x7E, sizeof out);
    ASSERT_EQ(get_library_path(out), 0);
    EXPECT_EQ(std::string(out), "C:" + std::string(48, 'D') + "\\");
    for (size_t i = LIBRARY_PATH_SIZE; i < sizeof out; ++i) EXPECT_EQ(out[i], 0x7E);
    EXPECT_EQ(shown(), std::vector<int16_t>{ERR_BAD_DIRECTORY});
}

// A drive that is not ready, answered F, at each operation of a table load.
// The load gives what the file holds, or -1 with nothing loaded and the count
// as it was, so that the store after it writes nothing: a table that could not
// be read once loaded as zeros, and the store put them over the file's. The box
// of the operation that failed is the only one after the drive's own.
TEST_F(EnvFile, ATableLoadThatCannotReadLoadsNothing) {
    std::string table(5 * 106, '\0');
    for (size_t i = 0; i < table.size(); ++i) table[i] = char('a' + i % 23);
    const std::string file = record_bytes('C', 'C', "ZEBDATA", 5) + std::string(164, 'h') + table;
    for (char mode : {'0', '1'}) {
        for (uint32_t at = 0; at < 4; ++at) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", operation " << at);
            put("ZEB.DEF", file);
            ASSERT_EQ(env_file_io('r'), 0);
            int16_t r = with_not_ready_at(at, [&] { return env_table_io(mode); });
            std::string loaded = mode == '0' ? table + std::string(19 * 106, '\0') : table;
            if (r == 0) {
                EXPECT_EQ(g_env_record.table_count, mode == '0' ? 24 : 5);
                EXPECT_NE(g_env_table, nullptr);
                if (g_env_table && g_env_record.table_count == (mode == '0' ? 24 : 5)) {
                    EXPECT_EQ(bytes_of(g_env_table, loaded.size()), loaded);
                }
            } else {
                EXPECT_EQ(r, -1);
                EXPECT_EQ(g_env_table, nullptr);
                EXPECT_EQ(g_env_record.table_count, 5);
            }
            EXPECT_EQ(env_table_io('2'), r);
            std::string record = bytes_of(&g_env_record, sizeof g_env_record);
            EXPECT_EQ(env_file_io('w'), 0);
            EXPECT_EQ(get("ZEB.DEF"), record + file.substr(92, 164) + (r == 0 ? loaded : table));
            EXPECT_EQ(pc::far_heap_blocks(), 0u);
        }
    }
}

// Whatever single operation fails while the table is stored, the failure is
// shown, the result says so, and ZEB.DEF holds no mixture: the old table, or the new one (followed
// by the old end when only the cut failed, or all of the new one when only the
// commit to disk after it failed).
TEST_F(EnvFile, AFailureDuringTheStoreIsShownAndMixesNothing) {
    std::string old_table(5 * 106, 'o');
    std::string file = record_bytes('C', 'C', "ZEBDATA", 5) + std::string(164, '\0') + old_table;
    const std::string new_table(3 * 106, 'n');
    for (uint32_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        put("ZEB.DEF", file);
        seen.clear();
        ASSERT_EQ(env_file_io('r'), 0);
        ASSERT_EQ(env_table_io('1'), 0);
        g_env_record.table_count = 3;
        std::memset(g_env_table, 'n', new_table.size());
        uint32_t ops = pc::dos_operation_count('C');
        pc::dos_inject_fault({'C', pc::DosFaultKind::GeneralFailure, n, 1});
        int16_t r = env_table_io('2');
        bool failed = pc::dos_operation_count('C') - ops > n;
        EXPECT_EQ(r, failed ? -1 : 0);  // a store that failed says so
        pc::dos_clear_faults();
        std::string table = get("ZEB.DEF").substr(256);
        if (!failed) {
            EXPECT_EQ(table, new_table);
            EXPECT_TRUE(seen.empty());
        } else {
            EXPECT_TRUE(table == old_table || table == new_table + old_table.substr(new_table.size()) ||
                        (n == 3 && table == new_table))
                << table;
            // A failed seek is message 1, a failed write, cut or commit message 14.
            EXPECT_EQ(shown(), std::vector<int16_t>{n == 0 ? ERR_SYSTEM : ERR_DRIVE});
        }
        env_file_io('w');
    }
}

// The table's store ends with the commit to disk: a disk that cannot sync it
// is shown, as any failed step of the store is.
TEST_F(EnvFile, ATableStoreTheDiskCannotSyncIsShown) {
    std::string file = record_bytes('C', 'C', "ZEBDATA", 2) + std::string(164, '\0') + std::string(2 * 106, 't');
    put("ZEB.DEF", file);
    ASSERT_EQ(env_file_io('r'), 0);
    ASSERT_EQ(env_table_io('1'), 0);
    g_env_table[0] = 'z';
    {
        test_support::FailingSync eio(root / "ZEB.DEF");
        env_table_io('2');
    }
    EXPECT_EQ(shown(), std::vector<int16_t>{ERR_DRIVE});
    EXPECT_EQ(get("ZEB.DEF").substr(256), "z" + std::string(2 * 106 - 1, 't'));
    env_file_io('w');
}

}  // namespace
