// ZEB.DEF when one of its file operations fails and the failure is let through
// (DOS answers fail when no handler asks): what the fault matrix found, kept as
// direct cases.
#include <cstring>
#include <filesystem>

#include "pc/dos_host.h"
#include "tests/settings/settings_fixture.h"

namespace {

using ZebDefFaults = SettingsFiles;

// More than a read and a write of the record make.
constexpr uint32_t POSITIONS = 12;

void fail_once(pc::DosFaultKind kind, uint32_t after, int32_t count = 1) {
    pc::dos_clear_faults();
    pc::DosFault f;
    f.drive = 'C';
    f.kind = kind;
    f.after = after;
    f.count = count;
    pc::dos_inject_fault(f);
}

// A failed search took the file for missing and the creation then wrote the
// defaults over it; a failed read let the closing write store the zeros memory held.
TEST_F(ZebDefFaults, TheStoredRecordIsNeverReplacedByDefaultsOrMemory) {
    const std::string file = record_bytes('D', 'E', "\\CARDS", 2) + std::string(40, 't');
    std::string dated = file;
    const int16_t date[3] = {26, 3, 7};
    std::memcpy(dated.data() + 50, date, 6);
    for (uint32_t at = 0; at < POSITIONS; ++at) {
        SCOPED_TRACE(at);
        put("ZEB.DEF", file);
        std::memset(&g_env_record, 0, sizeof g_env_record);
        fail_once(pc::DosFaultKind::NotReady, at);
        env_file_io('r');
        env_file_io('w');
        std::string after = get("ZEB.DEF");
        EXPECT_TRUE(after == file || after == dated) << "record now starts with " << int(after[0]);
    }
}

// A creation whose first write failed left an empty ZEB.DEF, which every later
// run read as a record of zeros. Now the file is removed again where it can
// be; where it cannot (the drive failed before its length was known), the
// next run reads it as the defaults.
TEST_F(ZebDefFaults, ANewFileHoldsTheDefaultsOrIsNotThere) {
    for (pc::DosFaultKind kind : {pc::DosFaultKind::NotReady, pc::DosFaultKind::DiskFull}) {
        for (uint32_t at = 0; at < POSITIONS; ++at) {
            SCOPED_TRACE(at);
            std::filesystem::remove(root / "ZEB.DEF");
            fail_once(kind, at);
            env_file_io('r');
            env_file_io('w');
            std::string after = exists("ZEB.DEF") ? get("ZEB.DEF") : "none";
            EXPECT_TRUE(after == "none" || after.empty() || after.substr(0, 10) == std::string("CCZEBDATA\0", 10))
                << after.size() << " bytes";
            pc::dos_clear_faults();
            std::memset(&g_env_record, 0, sizeof g_env_record);
            env_file_io('r');
            env_file_io('w');
            after = get("ZEB.DEF");
            ASSERT_EQ(after.size(), 92u);
            EXPECT_EQ(after.substr(0, 10), std::string("CCZEBDATA\0", 10));
        }
    }
}

TEST_F(ZebDefFaults, AnEmptyFileLeftByADeadDriveReadsAsTheDefaults) {
    put("ZEB.DEF", "");
    std::memset(&g_env_record, 0, sizeof g_env_record);
    ASSERT_EQ(env_file_io('r'), 0);
    EXPECT_EQ(g_env_record.library_drive, 'C');
    EXPECT_STREQ(reinterpret_cast<const char*>(g_env_record.directory), "ZEBDATA");
    env_file_io('w');
    EXPECT_EQ(get("ZEB.DEF").substr(0, 10), std::string("CCZEBDATA\0", 10));
}

}  // namespace
