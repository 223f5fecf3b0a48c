/*
 * Collects a shell command's standard output through a pipe, block by block; its exit status is
 * not passed on.
 */
#include "tests/support/shell.h"

#include <cstdio>

namespace test_support {

std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace test_support
