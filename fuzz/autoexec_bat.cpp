// C:\AUTOEXEC.BAT of any bytes through what setup makes of it: the line zeb
// goes in before the first Ctrl+Z (where DOS stops reading) and every other byte
// stays; taking zeb out drops only whole zeb lines before that Ctrl+Z and keeps
// every other byte, line ends as they were; taking out twice is taking out once;
// adding and taking out gives the file back but for the user's own zeb lines and
// the line end zeb needed after a last line without one.
#include "fuzz/fuzz_support.h"
#include "setup/autoexec.h"

namespace {

bool is_zeb(const std::string& line) {
    std::string s = line;
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.erase(s.size() - 2, 1);
    return s.size() == 4 && (s[0] | 0x20) == 'z' && (s[1] | 0x20) == 'e' && (s[2] | 0x20) == 'b' && s[3] == '\n';
}

// What taking zeb out should leave: the lines before the first Ctrl+Z but the
// zeb ones, each with its own bytes, then the rest.
std::string expected_without(const std::string& bytes) {
    size_t end = std::min(bytes.find('\x1A'), bytes.size());
    std::string out, line;
    for (size_t i = 0; i < end; ++i) {
        line += bytes[i];
        if (bytes[i] != '\n') continue;
        if (!is_zeb(line)) out += line;
        line.clear();
    }
    return out + line + bytes.substr(end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bat(reinterpret_cast<const char*>(data), size);
    size_t end = std::min(bat.find('\x1A'), bat.size());
    std::string head = bat.substr(0, end), rest = bat.substr(end);

    std::string added = with_autostart(bat);
    FUZZ_CHECK(added.compare(0, head.size(), head) == 0, "adding zeb changed the bytes before it");
    FUZZ_CHECK(added.size() >= rest.size() && added.compare(added.size() - rest.size(), rest.size(), rest) == 0,
               "adding zeb changed what follows the first Ctrl+Z");
    std::string middle = added.substr(head.size(), added.size() - head.size() - rest.size());
    // zeb ends its line as the last line end before it does, CR LF where there is none.
    size_t lf = head.rfind('\n');
    std::string eol = lf != std::string::npos && (lf == 0 || head[lf - 1] != '\r') ? "\n" : "\r\n";
    std::string completion;
    if (!head.empty() && head.back() == '\r') completion = "\n";
    else if (!head.empty() && head.back() != '\n')
        completion = eol;
    FUZZ_CHECK(middle == completion + "zeb" + eol, "adding zeb put %zu bytes in, not its line", middle.size());

    std::string taken = without_autostart(bat);
    FUZZ_CHECK(taken == expected_without(bat), "taking zeb out of %zu bytes lost or changed some", size);
    FUZZ_CHECK(without_autostart(taken) == taken, "taking zeb out twice differs from once");

    std::string round = without_autostart(added);
    FUZZ_CHECK(round == expected_without(head + completion + rest), "zeb added and taken out did not give the file back");
    return 0;
}
