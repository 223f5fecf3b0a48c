/*
 * Turns drive folders and a run's error text into plain values that fault tests can compare.
 * put_files lays down a known state, folder_files reads the state back after a run, and difference
 * explains how two such maps disagree. parse_counts and sanitizer_report search the captured error
 * text of the same run. Nothing is kept between calls.
 */
#include "matrix.h"

#include "tests/support/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace faults {

const char* const DRIVE_FAULTS[5] = {"write-protected", "not-ready", "sector-not-found", "general-failure",
                                     "disk-full"};

Files folder_files(const fs::path& dir) {
    Files files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // Directories are skipped, so an empty one never shows in a comparison; a link to a file
        // counts as a file and is read through.
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        files[e.path().lexically_relative(dir).string()] = ss.str();  // a link by its own name
    }
    return files;
}

void put_files(const fs::path& dir, const Files& files) {
    // Cleared first, so that files a former run left cannot pass for results of the next one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, bytes] : files) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
}

std::string difference(const Files& got, const Files& want) {
    std::string d;
    for (const auto& [name, bytes] : want) {
        auto it = got.find(name);
        if (it == got.end()) {
            d += " " + name + " missing;";
        } else if (it->second != bytes) {
            // The first unequal byte, or the shorter length when one is a prefix of the other:
            // "abc" against "abd" gives 2, "ab" against "abc" also 2.
            size_t at = 0;
            while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
            d += " " + name + " differs at byte " + std::to_string(at) + " (" + std::to_string(it->second.size()) +
                 " bytes, want " + std::to_string(bytes.size()) + ");";
        }
    }
    for (const auto& [name, bytes] : got)
        if (!want.count(name)) d += " " + name + " left (" + std::to_string(bytes.size()) + " bytes);";
    return d;
}

fs::path work_folder(const std::string& name) {
    // Thousands of runs sync their files: in memory that costs nothing.
    return test_support::fresh_folder("faults", name, test_support::Medium::Memory);
}

Counts parse_counts(const std::string& err) {
    Counts c;
    size_t ops = err.find("zebpc: operations");
    size_t heap = err.find("zebpc: heap peaks");
    if (ops == std::string::npos || heap == std::string::npos) return c;
    c.found = true;
    // 17 is the length of either label. Without a closing newline the count becomes huge and
    // substr stops at the end of the text.
    std::istringstream line(err.substr(ops + 17, err.find('\n', ops) - ops - 17));
    for (std::string item; line >> item;)
        if (item.rfind("C=", 0) == 0) c.operations = uint32_t(std::stoul(item.substr(2)));
    std::istringstream peaks(err.substr(heap + 17, err.find('\n', heap) - heap - 17));
    for (uint32_t need; peaks >> need;) c.peaks.push_back(need);
    return c;
}

std::string sanitizer_report(const std::string& err) {
    for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"}) {
        size_t at = err.find(mark);
        if (at != std::string::npos) return err.substr(at > 200 ? at - 200 : 0, 1500);
    }
    return "";
}

}  // namespace faults
