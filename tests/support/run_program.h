// Runs the real envset or setup binary in a temporary drive folder.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folders.h"

namespace e2e {

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// A fresh folder for one test, under e2e/.
std::filesystem::path fresh_folder(const std::string& name);

// Runs binary with the given environment (over PATH, HOME, LANG and the sanitizer
// settings of the test), `input` as its standard input, in working folder `cwd`.
// Killed after 60 s.
RunResult run(const std::string& binary, const std::map<std::string, std::string>& env,
              const std::filesystem::path& cwd, const std::string& input = "");
// The same with arguments: argv[0] is the binary.
RunResult run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::filesystem::path& cwd, const std::string& input = "");

using test_support::read_file;
using test_support::write_file;

// Pixels of a PNG written by a snapshot: width, height, RGB.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Index 0..15 of the default palette the pixel shows, or -1.
    int colour(int x, int y) const;
};
bool read_png(const std::filesystem::path& p, Picture& out);

}  // namespace e2e
