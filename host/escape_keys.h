// Terminal escape sequences decoded into DOS's extended keys.
#pragma once
#include <string>

namespace host {

// The scan code DOS reports for an escape sequence (the bytes after ESC), -1
// for a sequence it has no key for, -2 while the sequence is still incomplete.
int escape_scan_code(const std::string& seq);

}  // namespace host
