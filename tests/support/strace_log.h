// Lines of an `strace -y` log as the durability tests read them.
#pragma once
#include <string>

namespace test_support {

// The host path of the descriptor a successful fsync or fdatasync named, or "".
inline std::string synced_path(const std::string& line) {
    size_t call = line.find("sync(");
    if (call == std::string::npos || line.rfind("= 0") == std::string::npos || line.rfind("= 0") + 3 != line.size())
        return "";
    size_t open = line.find('<', call), close = line.find(">)", call);
    return open == std::string::npos || close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

// From and to of a successful rename, renameat or renameat2, as host paths.
inline bool renamed_paths(const std::string& line, std::string& from, std::string& to) {
    size_t call = line.find("rename");
    if (call == std::string::npos || line.rfind("= 0") == std::string::npos || line.rfind("= 0") + 3 != line.size())
        return false;
    std::string parts[2];
    size_t at = line.find('(', call);
    for (std::string& p : parts) {
        std::string dir;
        size_t quote = line.find('"', at);
        size_t lt = line.find('<', at);
        if (lt != std::string::npos && lt < quote) dir = line.substr(lt + 1, line.find('>', lt) - lt - 1) + "/";
        size_t end = line.find('"', quote + 1);
        if (quote == std::string::npos || end == std::string::npos) return false;
        std::string name = line.substr(quote + 1, end - quote - 1);
        p = !name.empty() && name[0] == '/' ? name : dir + name;
        at = end + 1;
    }
    from = parts[0];
    to = parts[1];
    return true;
}

}  // namespace test_support
