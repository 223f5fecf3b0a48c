// A headless envset run from start to exit, with its end snapshot, beside the
// start of a trivial process (x_true), and the run's peak resident memory.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/reference.h"
#include "tests/support/folders.h"

extern char** environ;

namespace {

// Runs argv[0] with the extra environment and waits for it; false if it failed.
bool run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<std::string> all_env = env;
    for (char** e = environ; *e; ++e) all_env.emplace_back(*e);
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    for (const std::string& s : all_env) e.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    e.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), e.data()) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_HeadlessRunWithSnapshot(benchmark::State& state) {
    // The drive on a tmpfs where there is one: what is measured is the run, not the
    // disk that envset's syncs would wait for.
    const std::string dir = test_support::unique_folder("bench-headless", test_support::Medium::Memory).string();
    const std::vector<std::string> env = {"ZEBPC_DISPLAY=headless", "ZEBPC_DRIVES=C=" + dir,
                                          "ZEBPC_KEYS=Space Down Tab", "ZEBPC_SNAPSHOT=" + dir + "/end.png"};
    auto envset = [&](benchmark::IterationCount) {
        if (!run({ZEB_ENVSET_BIN}, env)) state.SkipWithError("envset failed");
    };
    for (auto _ : state) envset(0);
    bench::compare<bench::WallClock>(state, "x_true", envset, [](benchmark::IterationCount) { run({"/bin/true"}, {}); });
    struct rusage ru {};
    getrusage(RUSAGE_CHILDREN, &ru);
    state.counters["peak_rss_kib"] = double(ru.ru_maxrss);  // the largest child: envset
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_HeadlessRunWithSnapshot)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
