// setup end to end under every injectable drive fault at every file operation
// of a clean run (striking once, twice in a row, or for good), and killed at
// every file operation, also while it finishes what a killed run began.
// Whatever happens, each of its files is whole, as before or as a clean run
// leaves it; exit 0 means the clean run's files, exit 1 without the unfinished
// message means the files as they were; and the next normal run with the same
// answers leaves exactly what the clean run left, with nothing else beside it.
// The same with a file that cannot be replaced (immutable, a link out of the
// drive) in the way from the start or put there after a kill: the files are all
// as before or all as after, the refusal names the file, and once the obstacle
// is gone the next run completes.
#include <gtest/gtest.h>

#include "matrix.h"
#include "tests/support/obstacles.h"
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
    {"first_run_off", {{"AUTOEXEC.BAT", WITH_ZEB}, {"AUTOEXEC.OLD", "older\r\n"}}, "\r\r0"},
};

const char* const FILES_OF_SETUP[] = {"ZEB.ENV", "AUTOEXEC.BAT", "AUTOEXEC.OLD"};
const std::string DONE_LINE = "==================  青禾录系统设置完毕 ！ =================";
const std::string UNFINISHED = "设置尚未全部完成";

bool is_scratch(const std::string& name) {
    return name == "ZEBSETUP.$$$" || (name.rfind("ZEBTMP", 0) == 0 && name.size() > 10 &&
                                      name.compare(name.size() - 4, 4, ".$$$") == 0);
}

// The files of setup each whole, as before or as the clean run left them, and
// nothing else but setup's journal and scratch files.
void expect_whole(const Files& got, const Files& before, const Files& clean) {
    for (const char* name : FILES_OF_SETUP) {
        auto value = [&](const Files& f) { return f.count(name) ? f.at(name) : std::string("(none)"); };
        std::string now = value(got);
        EXPECT_TRUE(now == value(before) || now == value(clean)) << name << " holds " << now.size() << " bytes";
    }
    for (const auto& [name, bytes] : got)
        EXPECT_TRUE(before.count(name) || clean.count(name) || is_scratch(name)) << name << " left";
}

Files without_scratch(Files f) {
    std::erase_if(f, [](const auto& kv) { return is_scratch(kv.first); });
    return f;
}

std::string piped_keys(const char* answers) {
    std::string k;
    for (const char* a = answers; *a; ++a) k += *a == '\r' ? '\n' : *a;
    return k;
}

struct SetupMatrix : ::testing::TestWithParam<size_t> {
    const Scenario& scenario() const { return SCENARIOS[GetParam()]; }
    fs::path drive;
    Files clean;
    uint32_t operations = 0;

    void SetUp() override {
        drive = faults::work_folder(std::string("setup.") + scenario().name);
        faults::put_files(drive, scenario().before);
        setup_test::Result r = piped({{"ZEBPC_COUNTS", "1"}});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        clean = faults::folder_files(drive);
        faults::Counts n = faults::parse_counts(r.err);
        ASSERT_TRUE(n.found) << r.err;
        operations = n.operations;
        ASSERT_GT(operations, 0u);
    }

    setup_test::Result piped(const setup_test::Env& more = {}) {
        return setup_test::run_piped(setup_test::drive_env(drive, more), piped_keys(scenario().answers));
    }

    // The next normal run puts everything right.
    void expect_next_run_clean(const char* after) { expect_next_run_leaves(after, clean); }
    void expect_next_run_leaves(const char* after, const Files& want) {
        setup_test::Result again = piped();
        EXPECT_EQ(again.exit_code, 0) << after << ": " << again.out;
        Files now = faults::folder_files(drive);
        EXPECT_TRUE(now == want) << "the run after " << after << ":" << faults::difference(now, want);
    }

    // What a clean run leaves with `target` in the way: the same, but that a
    // backup which cannot be replaced where C:\AUTOEXEC.BAT does not change is
    // left as it was.
    Files clean_with_obstacle(const std::string& target) const {
        const Files& before = scenario().before;
        auto bat = [](const Files& f) { return f.count("AUTOEXEC.BAT") ? f.at("AUTOEXEC.BAT") : std::string("(none)"); };
        Files want = clean;
        if (target == "AUTOEXEC.OLD" && bat(before) == bat(clean)) {
            if (before.count(target)) want[target] = before.at(target);
            else want.erase(target);
        }
        return want;
    }
};

struct SetupFaults : SetupMatrix {};
struct SetupKills : SetupMatrix {};

TEST_P(SetupFaults, EveryFileStaysWholeAndTheNextRunMendsWhatAFaultLeft) {
    const Scenario& sc = scenario();
    for (const char* kind : faults::DRIVE_FAULTS) {
        for (uint32_t op = 0; op < operations; ++op) {
            for (const char* count : {"*1", "*2", ""}) {
                std::string fault = std::string("C:") + kind + "@" + std::to_string(op) + count;
                SCOPED_TRACE(fault);
                faults::put_files(drive, sc.before);
                setup_test::Result r;
                bool cooked = false;
                {
                    setup_test::PtyRun p(setup_test::drive_env(drive, {{"ZEBPC_FAULTS", fault}}));
                    for (const char* a = sc.answers; *a; ++a) {
                        if (!p.wait_for("]\b\b")) break;
                        p.send(std::string(1, *a));
                    }
                    r = p.finish();
                    cooked = p.terminal_cooked();
                }
                Files after = faults::folder_files(drive);
                EXPECT_EQ(faults::sanitizer_report(r.out), "") << r.out;
                EXPECT_TRUE(cooked) << "the terminal is left in raw mode";
                EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.out;
                EXPECT_EQ(r.out.find(DONE_LINE) != std::string::npos, r.exit_code == 0) << r.out;
                expect_whole(after, sc.before, clean);
                // A drive that fails once or twice in a row leaves every file as
                // before or as after: what one step cannot do, its retry or the
                // putting back of the old files does.
                if (*count) {
                    Files files = without_scratch(after);
                    EXPECT_TRUE(files == sc.before || files == clean) << r.out << "before:" << faults::difference(files, sc.before)
                                                                      << " clean:" << faults::difference(files, clean);
                }
                if (r.exit_code == 0) {
                    EXPECT_TRUE(without_scratch(after) == clean) << "exit 0 but" << faults::difference(after, clean);
                } else if (r.out.find(UNFINISHED) == std::string::npos) {
                    EXPECT_TRUE(without_scratch(after) == sc.before)
                        << "nothing saved but" << faults::difference(after, sc.before);
                }
                expect_next_run_clean(fault.c_str());
                if (HasFailure()) return;  // the first failing case says enough
            }
        }
    }
}

// A kill at operation `first`, then runs killed one operation later each time
// while they finish what the kill left, until one gets through.
TEST_P(SetupKills, AKillAtAnyOperationIsPutRightByTheNextRun) {
    const Scenario& sc = scenario();
    for (uint32_t first = 0; first < operations; ++first) {
        faults::put_files(drive, sc.before);
        std::string fault = "C:power-off@" + std::to_string(first);
        SCOPED_TRACE(fault);
        setup_test::Result r = piped({{"ZEBPC_FAULTS", fault}});
        ASSERT_EQ(r.exit_code, 128 + 9) << "not killed: " << r.out;
        Files killed = faults::folder_files(drive);
        expect_whole(killed, sc.before, clean);
        // The last of these runs is killed no more: a normal run from what the kill left.
        for (uint32_t second = 0;; ++second) {
            std::string again = "C:power-off@" + std::to_string(second);
            SCOPED_TRACE("then " + again);
            faults::put_files(drive, killed);
            setup_test::Result k = piped({{"ZEBPC_FAULTS", again}});
            Files now = faults::folder_files(drive);
            if (k.exit_code != 128 + 9) {
                EXPECT_EQ(k.exit_code, 0) << k.out;
                EXPECT_TRUE(now == clean) << "the run after the kill:" << faults::difference(now, clean);
                break;
            }
            expect_whole(now, sc.before, clean);
            expect_next_run_clean(again.c_str());
            if (HasFailure()) return;
        }
        if (HasFailure()) return;
    }
}

// The files of setup, all as before or all as the clean run left them, and
// nothing beside them.
bool all_or_nothing(const Files& got, const Files& before, const Files& clean) {
    return got == before || got == clean;
}

const test_support::Obstacle OBSTACLES[] = {test_support::Obstacle::Immutable, test_support::Obstacle::LinkOut};

struct SetupObstacleKills : SetupMatrix {};
struct SetupObstacleFaults : SetupMatrix {};

// Killed at each operation, then a file setup must replace made one it cannot:
// the next run finishes what the kill began or puts it all back, and ends
// refused or done, never with ZEB.ENV and C:\AUTOEXEC.BAT apart.
TEST_P(SetupObstacleKills, AFileThatTurnsIrreplaceableAfterAKillLeavesAllOrNothing) {
    const Scenario& sc = scenario();
    for (const char* target : FILES_OF_SETUP) {
        if (!sc.before.count(target) || !clean.count(target)) continue;
        for (test_support::Obstacle o : OBSTACLES) {
            for (uint32_t op = 0; op < operations; ++op) {
                SCOPED_TRACE(std::string(target) + " made " + test_support::obstacle_name(o) + " after a kill at " + std::to_string(op));
                faults::put_files(drive, sc.before);
                setup_test::Result k = piped({{"ZEBPC_FAULTS", "C:power-off@" + std::to_string(op)}});
                ASSERT_EQ(k.exit_code, 128 + 9) << k.out;
                if (!test_support::place_obstacle(drive, target, o)) {
                    std::printf("skipped: the host cannot make %s\n", test_support::obstacle_name(o));
                    return;
                }
                setup_test::Result r = piped();
                Files after = faults::folder_files(drive);
                const Files want = clean_with_obstacle(target);
                EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.out;
                EXPECT_TRUE(all_or_nothing(after, sc.before, want) || after == clean)
                    << "before:" << faults::difference(after, sc.before) << " clean:" << faults::difference(after, want);
                std::string shown = std::string(target) == "ZEB.ENV" ? "zeb.env" : std::string("C:\\") + target;
                if (r.exit_code == 1) {
                    EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
                }
                test_support::clear_obstacle(drive, target, o);
                expect_next_run_leaves("the obstacle was taken away", after == clean ? clean : want);
                if (HasFailure()) return;
            }
        }
    }
}

// A drive fault that makes the run put the old files back, and a kill at each
// operation after it: also a stopped roll back is completed by the next run.
struct SetupRollbackKills : SetupMatrix {};
TEST_P(SetupRollbackKills, AKillWhileTheOldFilesGoBackIsPutRightByTheNextRun) {
    const Scenario& sc = scenario();
    for (uint32_t failing = 0; failing < operations; ++failing) {
        const std::string fault = "C:general-failure@" + std::to_string(failing) + "*2";
        faults::put_files(drive, sc.before);
        setup_test::Result f = piped({{"ZEBPC_FAULTS", fault}, {"ZEBPC_COUNTS", "1"}});
        faults::Counts n = faults::parse_counts(f.err);
        if (f.exit_code != 1 || !n.found) continue;
        for (uint32_t kill = failing + 2; kill < n.operations; ++kill) {
            std::string both = fault + ";C:power-off@" + std::to_string(kill);
            SCOPED_TRACE(both);
            faults::put_files(drive, sc.before);
            setup_test::Result k = piped({{"ZEBPC_FAULTS", both}});
            ASSERT_EQ(k.exit_code, 128 + 9) << k.out;
            expect_whole(faults::folder_files(drive), sc.before, clean);
            setup_test::Result r = piped();
            Files after = faults::folder_files(drive);
            EXPECT_TRUE(r.exit_code == 0 && after == clean) << r.out << faults::difference(after, clean);
            if (HasFailure()) return;
        }
    }
}

// An obstacle in the way from the start and a drive fault at any operation:
// nothing changes, or all does where the obstacle is on a file the run leaves.
TEST_P(SetupObstacleFaults, AFaultWhileAFileIsInTheWayChangesNothingHalfWay) {
    const Scenario& sc = scenario();
    for (const char* target : FILES_OF_SETUP) {
        if (!sc.before.count(target)) continue;
        for (test_support::Obstacle o : OBSTACLES) {
            faults::put_files(drive, sc.before);
            if (!test_support::place_obstacle(drive, target, o)) {
                std::printf("skipped: the host cannot make %s\n", test_support::obstacle_name(o));
                return;
            }
            faults::Counts n = faults::parse_counts(piped({{"ZEBPC_COUNTS", "1"}}).err);
            ASSERT_TRUE(n.found);
            test_support::clear_obstacle(drive, target, o);
            for (const char* kind : faults::DRIVE_FAULTS) {
                for (uint32_t op = 0; op < n.operations; ++op) {
                    std::string fault = std::string("C:") + kind + "@" + std::to_string(op) + "*1";
                    SCOPED_TRACE(std::string(target) + " " + test_support::obstacle_name(o) + ", " + fault);
                    faults::put_files(drive, sc.before);
                    ASSERT_TRUE(test_support::place_obstacle(drive, target, o));
                    setup_test::Result r = piped({{"ZEBPC_FAULTS", fault}});
                    Files after = faults::folder_files(drive);
                    const Files want = clean_with_obstacle(target);
                    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.out;
                    if (r.out.find(UNFINISHED) == std::string::npos) {
                        EXPECT_TRUE(all_or_nothing(after, sc.before, want))
                            << "before:" << faults::difference(after, sc.before) << " clean:" << faults::difference(after, want);
                    } else {
                        expect_whole(after, sc.before, clean);
                    }
                    test_support::clear_obstacle(drive, target, o);
                    expect_next_run_leaves(fault.c_str(), r.exit_code == 0 ? want : clean);
                    if (HasFailure()) return;
                }
            }
        }
    }
}

std::string case_name(const ::testing::TestParamInfo<size_t>& info) { return SCENARIOS[info.param].name; }

INSTANTIATE_TEST_SUITE_P(Matrix, SetupFaults, ::testing::Range(size_t(0), std::size(SCENARIOS)), case_name);
INSTANTIATE_TEST_SUITE_P(Matrix, SetupKills, ::testing::Range(size_t(0), std::size(SCENARIOS)), case_name);
INSTANTIATE_TEST_SUITE_P(Matrix, SetupRollbackKills, ::testing::Range(size_t(0), std::size(SCENARIOS)), case_name);
INSTANTIATE_TEST_SUITE_P(Matrix, SetupObstacleKills, ::testing::Range(size_t(0), std::size(SCENARIOS)), case_name);
INSTANTIATE_TEST_SUITE_P(Matrix, SetupObstacleFaults, ::testing::Range(size_t(0), std::size(SCENARIOS)), case_name);

}  // namespace
