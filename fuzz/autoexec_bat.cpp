// C:\AUTOEXEC.BAT of any bytes through what setup makes of it: the line zeb
// added, then taken out again, leaves every byte of every other line, in order,
// with its line end written as CR LF; adding keeps the file before the line
// byte for byte; taking out twice is taking out once.
#include "fuzz/fuzz_support.h"
#include "setup/autoexec.h"

namespace {

struct Line {
    std::string text;  // without its line end
    bool ended = false;
};

// Lines as DOS reads them: LF ends one, a CR just before it belongs to the end.
std::vector<Line> lines_of(const std::string& bytes) {
    std::vector<Line> lines;
    Line cur;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            if (!cur.text.empty() && cur.text.back() == '\r') cur.text.pop_back();
            cur.ended = true;
            lines.push_back(cur);
            cur = Line{};
        } else {
            cur.text += bytes[i];
        }
    }
    if (!cur.text.empty()) lines.push_back(cur);
    return lines;
}

bool is_zeb(const std::string& s) {
    return s.size() == 3 && (s[0] | 0x20) == 'z' && (s[1] | 0x20) == 'e' && (s[2] | 0x20) == 'b';
}

// What taking zeb out should leave: the other lines, each with CR LF where it
// had a line end.
std::string expected_without(const std::string& bytes) {
    std::string out;
    for (const Line& l : lines_of(bytes))
        if (!(l.ended && is_zeb(l.text))) out += l.text + (l.ended ? "\r\n" : "");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bat(reinterpret_cast<const char*>(data), size);

    std::string added = with_autostart(bat);
    std::string kept = bat;
    while (!kept.empty() && kept.back() == '\x1A') kept.pop_back();  // closing marks DOS reads nothing after
    FUZZ_CHECK(added.compare(0, kept.size(), kept) == 0, "adding zeb changed the bytes before it");
    std::string tail = added.substr(kept.size());
    bool ends = kept.empty() || kept.back() == '\n';
    FUZZ_CHECK(tail == (ends ? "zeb\r\n" : "\r\nzeb\r\n"), "adding zeb put %zu bytes after the file", tail.size());

    std::string taken = without_autostart(bat);
    FUZZ_CHECK(taken == expected_without(bat), "taking zeb out of %zu bytes lost or changed some", size);
    FUZZ_CHECK(without_autostart(taken) == taken, "taking zeb out twice differs from once");

    std::string round = without_autostart(added);
    FUZZ_CHECK(round == expected_without(kept + (ends ? "" : "\r\n")), "zeb added and taken out did not give the file back");
    return 0;
}
