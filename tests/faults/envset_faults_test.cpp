// envset end to end under every injectable fault, at every file operation and
// every far-heap high-water mark of a clean run, with the critical-error box
// answered R (the fault then gone) or F and the message boxes with Enter or Esc,
// and killed at every file operation. Whatever happens, ZEB.DEF is as before or
// exactly as a clean run leaves it.
#include <gtest/gtest.h>

#include <optional>

#include "matrix.h"
#include "tests/support/run_program.h"

namespace {

using faults::Files;
namespace fs = std::filesystem;

std::string record(char library, char work, const std::string& directory, uint16_t table_count, char mark = 'R') {
    std::string r(92, '\0');
    r[0] = library;
    r[1] = work;
    r.replace(2, directory.size(), directory);
    const uint16_t words[] = {26, 12, 20, table_count};  // the date of every run below
    for (size_t i = 0; i < 4; ++i) {
        r[50 + 2 * i] = char(words[i] & 0xFF);
        r[51 + 2 * i] = char(words[i] >> 8);
    }
    r[70] = mark;  // reserved bytes travel unchanged
    return r;
}

// A ZEB.DEF already stamped with the date of the runs: a run that only reads
// and writes the record back leaves its bytes as they were.
const std::string STORED = record('c', 'd', "CARDS", 5) + std::string(164, 'x') + std::string(212, 'T');

struct Scenario {
    const char* name;
    Files before;
    std::vector<std::string> keys;  // one script step each
    std::vector<Files> also;        // states a run may stop in besides before and after
};

// The defaults as the read creates them (no date yet) and as a write stores them.
std::string undated(std::string r) { return r.replace(50, 6, 6, '\0'); }
const std::string DEFAULTS = record('C', 'C', "ZEBDATA", 0, '\0');

const Scenario SCENARIOS[] = {
    {"existing", {{"ZEB.DEF", STORED}, {"ZEB.ENV", "401"}}, {"Space", "Tab"}, {}},
    // The read creates ZEB.DEF with the defaults: a run stopped after that
    // (the write failed, or the dialog was left early) leaves them, and a drive
    // that fails for good right after the creation leaves the file empty.
    {"created",
     {{"ZEB.ENV", "411"}},
     {"Space", "Tab"},
     {{{"ZEB.DEF", undated(DEFAULTS)}, {"ZEB.ENV", "411"}},
      {{"ZEB.DEF", DEFAULTS}, {"ZEB.ENV", "411"}},
      {{"ZEB.DEF", ""}, {"ZEB.ENV", "411"}}}},
    {"editor", {{"ZEB.DEF", STORED}, {"ZEB.ENV", "401"}}, {"Down", "Enter", "\"X\"", "Tab", "Tab"}, {}},
    {"escape", {{"ZEB.DEF", STORED}, {"ZEB.ENV", "401"}}, {"Space", "Down", "Esc"}, {}},
};

std::string join(const std::vector<std::string>& steps) {
    std::string s;
    for (const std::string& t : steps) s += (s.empty() ? "" : " ") + t;
    return s;
}

struct Outcome {
    e2e::RunResult result;
    Files after;
};

// A clean run of the scenario, and where its operations and heap peaks fall
// among the script's steps.
struct Calibration {
    Files after;                       // what a clean run leaves
    std::vector<uint32_t> ops_before;  // [j]: operations done before step j is taken
    std::vector<size_t> peaks_before;  // [j]: heap peaks reached before step j is taken
    std::vector<uint32_t> peaks;       // of the whole clean run
    uint32_t operations = 0;
};

struct EnvsetFaults : ::testing::TestWithParam<std::tuple<size_t, std::string>> {
    const Scenario& scenario() const { return SCENARIOS[std::get<0>(GetParam())]; }
    fs::path drive;

    void SetUp() override { drive = faults::work_folder(std::string("envset.") + scenario().name); }

    Outcome run(const std::vector<std::string>& keys, std::map<std::string, std::string> extra = {},
                const Files* start = nullptr) {
        faults::put_files(drive, start ? *start : scenario().before);
        std::map<std::string, std::string> env = {{"ZEBPC_DRIVES", "C=" + drive.string()},
                                                  {"ZEBPC_DISPLAY", "headless"},
                                                  {"ZEBPC_DATE", "2026-12-20"},
                                                  {"ZEBPC_COUNTS", "1"},
                                                  {"ZEBPC_KEYS", join(keys)}};
        for (auto& [k, v] : extra) env[k] = v;
        Outcome r;
        r.result = e2e::run(ZEB_ENVSET_BIN, env, drive);
        r.after = faults::folder_files(drive);
        return r;
    }

    Calibration calibrate() {
        Calibration c;
        const auto& keys = scenario().keys;
        for (size_t j = 0; j <= keys.size(); ++j) {
            Outcome r = run(std::vector<std::string>(keys.begin(), keys.begin() + long(j)));
            EXPECT_EQ(r.result.exit_code, j == keys.size() ? 0 : 3) << r.result.err;
            faults::Counts n = faults::parse_counts(r.result.err);
            EXPECT_TRUE(n.found) << r.result.err;
            c.ops_before.push_back(n.operations);
            c.peaks_before.push_back(n.peaks.size());
            if (j == keys.size()) {
                c.after = r.after;
                c.peaks = n.peaks;
                c.operations = n.operations;
            }
        }
        return c;
    }
};

// One case: the fault, and the keys that answer its boxes right where it
// strikes (given again at the end for boxes that come later).
struct Case {
    std::string label;
    std::map<std::string, std::string> env;
    size_t step = 0;  // script steps taken before the fault strikes
    std::vector<std::string> answers;
    bool must_succeed = false;  // the fault must leave no trace: exit 0, the clean result
    bool killed = false;        // the power goes: the program ends there and then
};

// How many sets of answers a box sequence may take where the fault strikes.
constexpr int MAX_ANSWER_SETS = 3;

std::vector<std::string> script_of(const Scenario& sc, const Case& k, int sets) {
    std::vector<std::string> script(sc.keys.begin(), sc.keys.begin() + long(k.step));
    for (int i = 0; i < sets; ++i) script.insert(script.end(), k.answers.begin(), k.answers.end());
    script.insert(script.end(), sc.keys.begin() + long(k.step), sc.keys.end());
    for (int i = 0; i < 4; ++i) script.insert(script.end(), k.answers.begin(), k.answers.end());
    return script;
}

void check(EnvsetFaults& t, const Calibration& cal, const Case& k) {
    const Scenario& sc = t.scenario();
    // As many answers as the boxes at that moment take: too few and the boxes
    // eat the dialog's keys, too many and a spare Enter or Esc ends the dialog.
    // Every one of these runs must keep the files sound.
    for (int sets = 1; sets <= (k.must_succeed || k.killed ? 1 : MAX_ANSWER_SETS); ++sets) {
        std::vector<std::string> script = script_of(sc, k, sets);
        Outcome r = t.run(script, k.env);
        std::string what = k.label + " with keys " + join(script) + "\n" + r.result.err;
        EXPECT_EQ(faults::sanitizer_report(r.result.err), "") << what;
        bool intended = r.after == cal.after;
        bool sound = intended || r.after == sc.before;
        for (const Files& f : sc.also) sound = sound || r.after == f;
        EXPECT_TRUE(sound) << what << "\nagainst the clean run:" << faults::difference(r.after, cal.after)
                           << "\nagainst the files before:" << faults::difference(r.after, sc.before);
        if (k.killed) {
            EXPECT_EQ(r.result.exit_code, 128 + 9) << what;
        } else if (k.must_succeed) {
            EXPECT_EQ(r.result.exit_code, 0) << what;
            EXPECT_TRUE(intended) << what << faults::difference(r.after, cal.after);
        } else {
            EXPECT_TRUE(r.result.exit_code == 0 || r.result.exit_code == 3) << "exit " << r.result.exit_code << ": " << what;
        }
        // Whatever a run left, the next run without a fault does what was asked.
        if (!intended) {
            Outcome again = t.run(sc.keys, {}, &r.after);
            EXPECT_EQ(again.result.exit_code, 0) << "the run after " << what << again.result.err;
            EXPECT_TRUE(again.after == cal.after) << "the run after " << what << faults::difference(again.after, cal.after);
        }
        if (r.result.exit_code == 0 || t.HasFailure()) break;
    }
}

// Steps of the script taken when the event numbered `n` (0-based) of a clean
// run happens: the first step before which more than n events were done.
template <typename T>
size_t step_of(const std::vector<T>& before, size_t n) {
    size_t s = 0;
    while (s < before.size() && before[s] <= n) ++s;
    return s;
}

TEST_P(EnvsetFaults, FilesAreUntouchedOrExactlyAsIntended) {
    const std::string kind = std::get<1>(GetParam());
    Calibration cal = calibrate();
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(cal.operations, 0u);
    std::vector<Case> cases;
    const char* const message_keys[] = {"Enter", "Esc"};
    if (kind == "heap") {
        ASSERT_FALSE(cal.peaks.empty());
        for (size_t p = 0; p < cal.peaks.size(); ++p)
            for (const char* m : message_keys)
                cases.push_back({"heap of " + std::to_string(cal.peaks[p] - 1) + " bytes, " + m,
                                 {{"ZEBPC_HEAP", std::to_string(cal.peaks[p] - 1)}},
                                 step_of(cal.peaks_before, p),
                                 {m}});
    } else {
        for (uint32_t op = 0; op < cal.operations; ++op) {
            size_t step = step_of(cal.ops_before, op);
            std::string at = "C:" + kind + "@" + std::to_string(op);
            if (kind == "power-off") {
                cases.push_back({at, {{"ZEBPC_FAULTS", at}}, step, {}, false, true});
            } else if (kind == "disk-full") {
                for (const char* count : {"*1", ""})
                    for (const char* m : message_keys)
                        cases.push_back({at + count + ", " + m, {{"ZEBPC_FAULTS", at + count}}, step, {m}});
            } else {
                // R: the fault is gone when the operation is tried again.
                cases.push_back({at + "*1, R", {{"ZEBPC_FAULTS", at + "*1"}}, step, {"\"R\""}, true});
                // F, then the message: the fault gone afterwards (only a drive
                // that is not ready offers F), or staying.
                for (const char* count : {"*1", ""})
                    for (const char* m : message_keys)
                        if (*count == 0 || kind == "not-ready")
                        cases.push_back({at + count + ", F " + m, {{"ZEBPC_FAULTS", at + count}}, step, {"\"F\"", m}});
            }
        }
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        check(*this, cal, k);
        if (HasFailure()) break;  // the first failing case says enough
    }
}

std::string case_name(const ::testing::TestParamInfo<EnvsetFaults::ParamType>& info) {
    std::string kind = std::get<1>(info.param);
    for (char& c : kind)
        if (c == '-') c = '_';
    return std::string(SCENARIOS[std::get<0>(info.param)].name) + "_" + kind;
}

INSTANTIATE_TEST_SUITE_P(Matrix, EnvsetFaults,
                         ::testing::Combine(::testing::Range(size_t(0), std::size(SCENARIOS)),
                                            ::testing::Values("write-protected", "not-ready", "sector-not-found",
                                                              "general-failure", "disk-full", "heap",
                                                              "power-off")),
                         case_name);

}  // namespace
