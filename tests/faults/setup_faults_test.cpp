// setup end to end on a pseudo-terminal under every injectable fault at every
// file operation of a clean run, the fault striking once or staying. setup
// installs no critical-error handler, so DOS fails the operation itself.
// Whatever happens: exit 0 with exactly the clean run's files, or exit 1 with
// the files as they were; the terminal is given back in its normal mode.
#include <gtest/gtest.h>

#include "matrix.h"
#include "tests/support/setup_harness.h"

namespace {

using faults::Files;
namespace fs = std::filesystem;

struct Scenario {
    const char* name;
    Files before;
    const char* answers;  // one byte per question; CR takes the default
};

const std::string WITH_ZEB = "@echo off\r\nzeb\r\npath c:\\dos\r\n";
const std::string WITHOUT_ZEB = "@echo off\r\npath c:\\dos\r\n";

const Scenario SCENARIOS[] = {
    {"turn_off", {{"ZEB.ENV", "411"}, {"AUTOEXEC.BAT", WITH_ZEB}}, "200"},
    {"first_run", {{"AUTOEXEC.BAT", WITHOUT_ZEB}}, "\r\r\r"},
    {"turn_on", {{"ZEB.ENV", "410"}, {"AUTOEXEC.BAT", WITHOUT_ZEB}, {"AUTOEXEC.OLD", "older\r\n"}}, "\r\r1"},
    {"same_answers", {{"ZEB.ENV", "411"}, {"AUTOEXEC.BAT", WITH_ZEB}}, "\r\r\r"},
};

// The files that count once a run has failed: all but the backup.
Files kept(Files f) {
    f.erase("AUTOEXEC.OLD");
    return f;
}

// The backup is made first: it may be renewed, or be gone when the copy onto
// it failed (DOS's copy deletes half a copy), or be empty when not even that
// deletion went through.
void check_backup(const Files& got, const Files& want, bool drive_dead) {
    auto old = got.find("AUTOEXEC.OLD");
    if (old == got.end()) return;
    auto renewed = want.find("AUTOEXEC.OLD");
    EXPECT_TRUE((renewed != want.end() && old->second == renewed->second) || (drive_dead && old->second.empty()) ||
                old->second == "older\r\n")
        << "AUTOEXEC.OLD holds " << old->second.size() << " bytes";
}

const std::string DONE_LINE = "==================  青禾录系统设置完毕 ！ =================";

struct Outcome {
    Files before;
    setup_test::Result result;
    bool cooked = false;
    Files after;
};

struct SetupFaults : ::testing::TestWithParam<std::tuple<size_t, std::string>> {
    const Scenario& scenario() const { return SCENARIOS[std::get<0>(GetParam())]; }
    fs::path drive;

    void SetUp() override { drive = faults::work_folder(std::string("setup.") + scenario().name); }

    Outcome run(const std::string& fault, const Files* start = nullptr) {
        Outcome o;
        o.before = start ? *start : scenario().before;
        faults::put_files(drive, o.before);
        setup_test::Env more = {{"ZEBPC_COUNTS", "1"}};
        if (!fault.empty()) more["ZEBPC_FAULTS"] = fault;
        {
            setup_test::PtyRun p(setup_test::drive_env(drive, more));
            for (const char* a = scenario().answers; *a; ++a) {
                if (!p.wait_for("]\b\b")) break;
                p.send(std::string(1, *a));
            }
            o.result = p.finish();
            o.cooked = p.terminal_cooked();
        }
        o.after = faults::folder_files(drive);
        return o;
    }
};

// A drive that fails for good from some operation on: nothing can be deleted or
// renamed any more, so scratch files stay and the two files may be one old, one
// new. Each is whole, though: as before or as intended, or, when the drive died
// between taking the old file away and renaming the new one (DOS renames onto
// no existing name), still in its scratch file; with exit 0 both are new.
void check_dead_drive(const Outcome& r, const Files& want, bool succeeded) {
    Files got = r.after;
    check_backup(got, want, true);
    for (const char* name : {"ZEB.ENV", "AUTOEXEC.BAT"}) {
        auto g = got.find(name);
        auto w = want.find(name);
        std::string now = g == got.end() ? "(none)" : g->second;
        std::string then = r.before.count(name) ? r.before.at(name) : "(none)";
        std::string scratch = std::string(name) == "ZEB.ENV" ? "ZEB.$$$" : "AUTOEXEC.$$$";
        bool in_scratch = g == got.end() && got.count(scratch) && got.at(scratch) == w->second;
        EXPECT_TRUE(now == w->second || in_scratch || (!succeeded && now == then))
            << name << " holds " << now.size() << " bytes";
    }
    for (const auto& [name, bytes] : got)
        EXPECT_TRUE(want.count(name) || r.before.count(name) || name == "ZEB.$$$" || name == "AUTOEXEC.$$$" || name == "TMP")
            << name << " left";
}

TEST_P(SetupFaults, ExitCodeTellsWhetherTheFilesChangedAndNoneIsHalfWritten) {
    const std::string kind = std::get<1>(GetParam());
    Outcome clean = run("");
    ASSERT_EQ(clean.result.exit_code, 0) << clean.result.out;
    faults::Counts n = faults::parse_counts(clean.result.out);
    ASSERT_TRUE(n.found) << clean.result.out;
    ASSERT_GT(n.operations, 0u);
    const Scenario& sc = scenario();
    for (uint32_t op = 0; op < n.operations; ++op) {
        for (const char* count : {"*1", ""}) {
            std::string fault = "C:" + kind + "@" + std::to_string(op) + count;
            SCOPED_TRACE(fault);
            Outcome r = run(fault);
            const std::string& out = r.result.out;
            EXPECT_EQ(faults::sanitizer_report(out), "") << out;
            EXPECT_TRUE(r.cooked) << "the terminal is left in raw mode";
            bool done = out.find(DONE_LINE) != std::string::npos;
            EXPECT_TRUE(r.result.exit_code == 0 || r.result.exit_code == 1) << out;
            EXPECT_EQ(done, r.result.exit_code == 0) << out;
            if (*count == 0) {
                check_dead_drive(r, clean.after, r.result.exit_code == 0);
            } else if (r.result.exit_code == 0) {
                EXPECT_TRUE(r.after == clean.after) << "exit 0 but" << faults::difference(r.after, clean.after);
            } else {
                EXPECT_EQ(kept(r.after), kept(sc.before)) << "exit 1 but" << faults::difference(r.after, sc.before);
                check_backup(r.after, clean.after, false);
                // What was left alone, the next run changes as asked.
                Outcome again = run("", &r.after);
                EXPECT_EQ(again.result.exit_code, 0) << again.result.out;
                EXPECT_TRUE(again.after == clean.after) << "the run after:" << faults::difference(again.after, clean.after);
            }
            if (HasFailure()) return;  // the first failing case says enough
        }
    }
}

std::string case_name(const ::testing::TestParamInfo<SetupFaults::ParamType>& info) {
    std::string kind = std::get<1>(info.param);
    for (char& c : kind)
        if (c == '-') c = '_';
    return std::string(SCENARIOS[std::get<0>(info.param)].name) + "_" + kind;
}

INSTANTIATE_TEST_SUITE_P(Matrix, SetupFaults,
                         ::testing::Combine(::testing::Range(size_t(0), std::size(SCENARIOS)),
                                            ::testing::Values("write-protected", "not-ready", "sector-not-found",
                                                              "general-failure", "disk-full")),
                         case_name);

}  // namespace
