// The README's examples, taken from README.md itself so that the two stay in step:
// each row of its example tables does what the row says, and its commands, run in
// a folder that plays the checkout, do the same and leave only files that
// .gitignore covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "envset_fixture.h"
#include "host/encoding.h"

namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;

std::string readme() { return e2e::read_file(fs::path(ZEB_SOURCE_DIR) / "README.md"); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Cells of a table row, without the backticks of code spans.
Row cells(const std::string& line) {
    Row row;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|') {
            row.push_back(trim(cell));
            cell.clear();
        } else if (line[i] != '`') {
            cell += line[i];
        }
    }
    return row;
}

// The rows of the table whose header is `header`.
std::vector<Row> table(const std::string& text, const Row& header) {
    std::vector<Row> rows;
    std::vector<std::string> lines = lines_of(text);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("|", 0) != 0 || cells(lines[i]) != header) continue;
        for (size_t j = i + 2; j < lines.size() && lines[j].rfind("|", 0) == 0; ++j) rows.push_back(cells(lines[j]));
        break;
    }
    return rows;
}

// Lines of the ```sh blocks: the commands a reader runs.
std::vector<std::string> commands(const std::string& text) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& l : lines_of(text)) {
        if (l.rfind("```", 0) == 0) {
            inside = !inside && l == "```sh";
            continue;
        }
        if (inside && !trim(l).empty()) out.push_back(l);
    }
    return out;
}

const Row ENVSET_HEADER = {"ZEBPC_KEYS", "library drive", "directory", "work drive"};
const Row SETUP_HEADER = {"typed", "ZEB.ENV", "zeb in C:\\AUTOEXEC.BAT"};

// "" when ZEB.DEF in `drive` holds what the envset row says.
std::string envset_row_holds(const Row& row, const fs::path& drive) {
    const std::string def = e2e::read_file(drive / "ZEB.DEF");
    if (def.size() < e2e::RECORD) return "no ZEB.DEF record";
    auto gb = host::utf8_to_gb2312(row[2]);
    if (!gb) return "directory not GB2312: " + row[2];
    const std::string directory = def.substr(2, def.find('\0', 2) - 2);
    if (std::string(1, def[0]) != row[1]) return "library drive " + std::string(1, def[0]);
    if (std::string(1, def[1]) != row[3]) return "work drive " + std::string(1, def[1]);
    if (directory != *gb) return "directory " + directory;
    return "";
}

// "" when ZEB.ENV and C:\AUTOEXEC.BAT in `drive` are as the setup row says.
std::string setup_row_holds(const Row& row, const fs::path& drive) {
    const std::string env = e2e::read_file(drive / "ZEB.ENV");
    if (env != row[1]) return "ZEB.ENV " + env;
    const std::string bat = e2e::read_file(drive / "AUTOEXEC.BAT");
    const bool zeb = bat.find("zeb\r\n") != std::string::npos;
    if (zeb != (row[2] == "added")) return "AUTOEXEC.BAT: " + bat;
    return "";
}

// What a setup row's keys send: Enter a CR, any other key its character.
std::string typed(const std::string& keys) {
    std::string out;
    std::istringstream in(keys);
    for (std::string k; in >> k;) out += k == "Enter" ? std::string("\r") : k;
    return out;
}

// Each row of the table with `header`, run by `run_row` on a drive folder of its
// own, must leave there what `holds` looks for.
void check_rows(const Row& header, size_t at_least, const std::function<e2e::RunResult(const Row&, const fs::path&)>& run_row,
                std::string (*holds)(const Row&, const fs::path&)) {
    const std::vector<Row> rows = table(readme(), header);
    ASSERT_GE(rows.size(), at_least) << "the README's table " << header[0];
    for (const Row& row : rows) {
        ASSERT_EQ(row.size(), header.size());
        SCOPED_TRACE(row[0]);
        const fs::path drive = e2e::fresh_folder("Readme." + header[0]);
        e2e::RunResult r = run_row(row, drive);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(holds(row, drive), "");
    }
}

TEST(Readme, EnvsetExamplesStoreWhatTheirRowSays) {
    check_rows(
        ENVSET_HEADER, 5,
        [](const Row& row, const fs::path& drive) {
            return e2e::run(ZEB_ENVSET_BIN,
                            {{"ZEBPC_DRIVES", "C=" + drive.string()}, {"ZEBPC_DISPLAY", "headless"}, {"ZEBPC_KEYS", row[0]}},
                            drive);
        },
        envset_row_holds);
}

TEST(Readme, SetupExamplesStoreWhatTheirRowSays) {
    check_rows(
        SETUP_HEADER, 2,
        [](const Row& row, const fs::path& drive) {
            return e2e::run(ZEB_SETUP_BIN, {{"ZEBPC_DRIVES", "C=" + drive.string()}, {"LANG", "C.UTF-8"}}, drive,
                            typed(row[0]));
        },
        setup_row_holds);
}

const Row EDITOR_HEADER = {"key", "in the editor"};

// The keys a cell of the editor table names: "Enter, Tab", "F1 … F9", and
// "Ctrl+J (Ctrl+Enter)", one key by two names.
std::vector<std::string> key_names(std::string cell) {
    for (size_t at; (at = cell.find(" (")) != std::string::npos;) cell.replace(at, 2, ", ");
    cell.erase(std::remove(cell.begin(), cell.end(), ')'), cell.end());
    std::vector<std::string> keys;
    for (size_t from = 0; from <= cell.size();) {
        size_t to = cell.find(", ", from);
        if (to == std::string::npos) to = cell.size();
        const std::string item = cell.substr(from, to - from);
        from = to + 2;
        const std::string dots = " \u2026 ";
        size_t range = item.find(dots);
        if (range == std::string::npos) {
            keys.push_back(item);
            continue;
        }
        // "Shift+F1 … Shift+F9": the same name, numbered from the first to the last
        std::string first = item.substr(0, range), last = item.substr(range + dots.size());
        size_t digits = first.find_last_not_of("0123456789") + 1;
        for (int n = std::stoi(first.substr(digits)); n <= std::stoi(last.substr(digits)); ++n)
            keys.push_back(first.substr(0, digits) + std::to_string(n));
    }
    return keys;
}

// A run of envset without ZEB.DEF, editing the directory name ZEBDATA, and the
// library drive and name it stores; with a colour, a snapshot taken at SNAP shows
// the name's characters (but the first, under the cursor) in that colour alone.
struct EditorRun {
    std::string keys;
    char library;
    std::string directory;
    int colour = -1;
};

// The runs that show a row of the editor table true. A row that ends the
// editing or does nothing says so in words the runs follow for each of its keys;
// the others have runs of their own.
std::vector<EditorRun> editor_runs(const Row& row) {
    std::vector<EditorRun> runs;
    if (row[1].rfind("end the editing", 0) == 0) {
        // The name as it is stays, and the dialog goes on: Up Space steps the library drive.
        for (const std::string& key : key_names(row[0])) runs.push_back({"Down Enter \"X\" " + key + " Up Space Tab", 'D', "XZEBDATA"});
    } else if (row[1].rfind("nothing", 0) == 0) {
        // What is typed after it still goes into the name.
        for (const std::string& key : key_names(row[0])) runs.push_back({"Down Enter " + key + " \"X\" Enter Tab", 'C', "XZEBDATA"});
    } else {
        const std::map<std::string, std::vector<EditorRun>> own = {
            {"typed text", {{"Down Enter \"X\" Enter Tab", 'C', "XZEBDATA"}, {"Down Enter Ins \"X\" Enter Tab", 'C', "XEBDATA"}}},
            {"Left, Right", {{"Down Enter Right Right Left \"-\" Enter Tab", 'C', "Z-EBDATA"}}},
            {"Ctrl+A, Ctrl+F", {{"Down Enter Ctrl+F \"-\" Ctrl+A \"+\" Enter Tab", 'C', "+ZEBDATA-"}}},
            {"Home",
             {{"Down Enter Right Right Home Enter Tab", 'C', "ZE"}, {"Down Enter Right Right Shift+Home Enter Tab", 'C', "ZE"}}},
            {"Del", {{"Down Enter Right Del Enter Tab", 'C', "ZBDATA"}}},
            {"BS", {{"Down Enter Right BS Enter Tab", 'C', "EBDATA"}}},
            {"Ins", {{"Down Enter Ins \"XY\" Ins \"Z\" Enter Tab", 'C', "XYZBDATA"}}},
            {"Esc",
             {{"Down Enter Esc Up Space Tab", 'D', "ZEBDATA"},
              {"Down Enter \"X\" Esc \"Y\" Enter Tab", 'C', "YZEBDATA"},
              {"Down Enter \"X\" Esc Shift+Esc Enter Tab", 'C', "XZEBDATA"}}},
            {"Ctrl+L, Ctrl+J (Ctrl+Enter)",
             {{"Down Enter Right Right Right Ctrl+L Ctrl+J Enter Tab", 'C', "ZEBDATADATA"},
              {"Down Enter Right Right Right Ctrl+L Ctrl+Enter Enter Tab", 'C', "ZEBDATADATA"}}},
            {"Ctrl+O", {{"Down Enter Ctrl+O SNAP Enter Tab", 'C', "ZEBDATA", 14}}},
        };
        if (auto it = own.find(row[0]); it != own.end()) runs = it->second;
    }
    return runs;
}

// "" when the snapshot shows the name's characters after the first (columns 37
// to 42 of row 6, on EGA, whose cells start 3 pixels right and 6 down of the
// 8 x 18 grid) in `colour` alone.
std::string name_in_colour(const fs::path& png, int colour) {
    e2e::Picture pic;
    if (!e2e::read_png(png, pic)) return "no snapshot";
    int dots = 0;
    for (int y = 18 * 6 + 6; y < 18 * 7 + 6; ++y)
        for (int x = 8 * 37 + 3; x < 8 * 43 + 3; ++x) {
            int c = pic.colour(x, y);
            if (c == 0) continue;
            if (c != colour) return "colour " + std::to_string(c) + " at (" + std::to_string(x) + "," + std::to_string(y) + ")";
            ++dots;
        }
    return dots ? "" : "no characters";
}

TEST(Readme, EditorKeysDoWhatTheirRowSays) {
    const std::vector<Row> rows = table(readme(), EDITOR_HEADER);
    ASSERT_GE(rows.size(), 12u) << "the README's editor table";
    for (const Row& row : rows) {
        ASSERT_EQ(row.size(), EDITOR_HEADER.size());
        SCOPED_TRACE(row[0] + " | " + row[1]);
        const std::vector<EditorRun> runs = editor_runs(row);
        EXPECT_FALSE(runs.empty()) << "no run shows this row true";
        for (const EditorRun& run : runs) {
            SCOPED_TRACE(run.keys);
            const fs::path drive = e2e::fresh_folder("Readme.editor");
            std::string keys = run.keys;
            if (size_t at = keys.find("SNAP"); at != std::string::npos) keys.replace(at, 4, "snap:" + (drive / "shown.png").string());
            e2e::RunResult r = e2e::run(
                ZEB_ENVSET_BIN, {{"ZEBPC_DRIVES", "C=" + drive.string()}, {"ZEBPC_DISPLAY", "headless"}, {"ZEBPC_KEYS", keys}},
                drive);
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_EQ(envset_row_holds({keys, std::string(1, run.library), run.directory, "C"}, drive), "");
            if (run.colour >= 0) {
                EXPECT_EQ(name_in_colour(drive / "shown.png", run.colour), "");
            }
        }
    }
}

// The commands, one after another in a folder with build/host/ as in the checkout:
// The text quoted after `opening` (up to the next ') in a command that then runs
// `program`, or nullopt.
std::optional<std::string> quoted_for(const std::string& command, const std::string& opening, const std::string& program) {
    size_t at = command.find(opening);
    if (at == std::string::npos) return std::nullopt;
    size_t from = at + opening.size(), to = command.find('\'', from);
    if (to == std::string::npos || command.find(program, to) == std::string::npos) return std::nullopt;
    return command.substr(from, to - from);
}

// What printf makes of \n and \r: the Enter that setup takes.
std::string printf_keys(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 'r')) {
            out += '\r';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// each succeeds, an envset or setup command does what the row of its keys says,
// and every file they leave is one that .gitignore covers.
TEST(Readme, CommandsDoWhatTheirRowSaysAndLeaveOnlyIgnoredFiles) {
    const std::string text = readme();
    const std::vector<Row> envset_rows = table(text, ENVSET_HEADER), setup_rows = table(text, SETUP_HEADER);
    const fs::path checkout = e2e::fresh_folder("Readme.Commands");
    fs::create_directories(checkout / "build" / "host");
    fs::create_symlink(ZEB_ENVSET_BIN, checkout / "build" / "host" / "envset");
    fs::create_symlink(ZEB_SETUP_BIN, checkout / "build" / "host" / "setup");
    int envset_runs = 0, setup_runs = 0;
    for (const std::string& command : commands(text)) {
        SCOPED_TRACE(command);
        auto r = e2e::run({"/bin/sh", "-c", command}, {{"LANG", "C.UTF-8"}}, checkout);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        if (auto keys = quoted_for(command, "ZEBPC_KEYS='", "build/host/envset")) {
            ++envset_runs;
            const Row* row = nullptr;
            for (const Row& e : envset_rows)
                if (e[0] == *keys) row = &e;
            ASSERT_NE(row, nullptr) << "the keys are no row of the examples";
            EXPECT_EQ(envset_row_holds(*row, checkout), "");
        } else if (auto answers = quoted_for(command, "printf '", "build/host/setup")) {
            ++setup_runs;
            std::string sent = printf_keys(*answers);
            const Row* row = nullptr;
            for (const Row& e : setup_rows)
                if (typed(e[0]) == sent) row = &e;
            ASSERT_NE(row, nullptr) << "the keys are no row of the examples";
            EXPECT_EQ(setup_row_holds(*row, checkout), "");
        }
    }
    EXPECT_GE(envset_runs, 1);
    EXPECT_GE(setup_runs, 1);

    if (e2e::run({"/usr/bin/env", "git", "-C", ZEB_SOURCE_DIR, "rev-parse"}, {}, checkout).exit_code != 0)
        GTEST_SKIP() << "the sources are no git checkout";
    for (const auto& entry : fs::recursive_directory_iterator(checkout)) {
        // A folder as git knows one, whether or not the real checkout has it (the
        // build folder may lie anywhere): build/ is ignored, build alone would be a file.
        const std::string rel = entry.path().lexically_relative(checkout).string() + (entry.is_directory() ? "/" : "");
        auto r = e2e::run({"/usr/bin/env", "git", "-C", ZEB_SOURCE_DIR, "check-ignore", "-q", "--no-index", "--", rel}, {},
                          checkout);
        EXPECT_EQ(r.exit_code, 0) << rel << " would be an untracked file of the checkout";
    }
}

}  // namespace
