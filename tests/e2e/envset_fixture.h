// envset end to end: a temporary drive folder as drive C and the ZEB.DEF record.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "tests/support/run_program.h"

namespace e2e {

constexpr size_t RECORD = 92;

// The 92-byte record as stored at the start of ZEB.DEF.
inline std::string record(char library, char work, const std::string& directory, int16_t year, int16_t month,
                          int16_t day, uint16_t count = 0) {
    std::string r(RECORD, '\0');
    r[0] = library;
    r[1] = work;
    r.replace(2, directory.size(), directory);
    auto put16 = [&r](size_t at, uint16_t v) {
        r[at] = char(v & 0xFF);
        r[at + 1] = char(v >> 8);
    };
    put16(50, uint16_t(year));
    put16(52, uint16_t(month));
    put16(54, uint16_t(day));
    put16(56, count);
    return r;
}

struct Envset : ::testing::Test {
    std::filesystem::path drive;
    void SetUp() override {
        drive = fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Headless, on the fixed date 2026-12-20, with drive C on the test's folder.
    RunResult run(const std::string& keys, std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> env = {{"ZEBPC_DRIVES", "C=" + drive.string()},
                                                  {"ZEBPC_DISPLAY", "headless"},
                                                  {"ZEBPC_DATE", "2026-12-20"},
                                                  {"ZEBPC_KEYS", keys}};
        for (auto& [k, v] : extra) env[k] = v;
        return e2e::run(ZEB_ENVSET_BIN, env, drive);
    }
    std::string zeb_def() { return read_file(drive / "ZEB.DEF"); }
};

}  // namespace e2e
