// Commands run through the shell, for tests that read what a tool prints.
#pragma once
#include <string>

namespace test_support {

// The command's whole standard output, as it printed it; empty when it could not run.
std::string output_of(const std::string& command);

}  // namespace test_support
