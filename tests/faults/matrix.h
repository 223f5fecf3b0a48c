// What every fault-matrix case shares: the files of a drive folder before and
// after a run, the counts a run reports with ZEBPC_COUNTS, and sanitizer output.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace faults {

namespace fs = std::filesystem;

// Every file under a folder: path relative to it -> bytes.
using Files = std::map<std::string, std::string>;

Files folder_files(const fs::path& dir);
// Empties dir (creating it) and writes the files into it.
void put_files(const fs::path& dir, const Files& files);
// A short account of how two folder states differ.
std::string difference(const Files& got, const Files& want);

// A folder of its own for one test program run (removed when all passed).
fs::path work_folder(const std::string& name);

// What a run with ZEBPC_COUNTS=1 printed at its end.
struct Counts {
    bool found = false;
    uint32_t operations = 0;      // on drive C
    std::vector<uint32_t> peaks;  // far-heap capacities each new high-water mark needed
};
Counts parse_counts(const std::string& stderr_text);

// The sanitizer report in a run's error output, or "".
std::string sanitizer_report(const std::string& stderr_text);

// Fault kinds as ZEBPC_FAULTS names them.
extern const char* const DRIVE_FAULTS[5];

}  // namespace faults
