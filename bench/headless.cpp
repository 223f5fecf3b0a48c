// A headless envset run from start to exit, with its end snapshot, beside the
// start of a trivial process (x_true), and the run's peak resident memory.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/reference.h"
#include "tests/support/folders.h"

extern char** environ;

namespace {

// argv and envp for posix_spawn: argv, and the extra environment before ours.
struct Command {
    std::vector<std::string> strings;
    std::vector<char*> argv, envp;
    Command(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        strings = args;
        strings.insert(strings.end(), env.begin(), env.end());
        for (char** e = environ; *e; ++e) strings.emplace_back(*e);
        for (size_t i = 0; i < strings.size(); ++i)
            (i < args.size() ? argv : envp).push_back(const_cast<char*>(strings[i].c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
    }
};

// Runs argv[0] with the extra environment and waits for it; false if it failed.
bool run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
         const posix_spawn_file_actions_t* actions = nullptr) {
    Command c(argv, env);
    pid_t pid;
    if (posix_spawn(&pid, c.argv[0], actions, nullptr, c.argv.data(), c.envp.data()) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A process's peak memory counts the memory it had before its exec, and a child
// spawned from here starts in this benchmark's: the run is started by a fresh
// copy of this program instead (--peak-rss-of), which forks it off and prints
// what wait4 says of it. Returns KiB, or -1.
long peak_rss_kib(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> probe = {"/proc/self/exe", "--peak-rss-of"};
    probe.insert(probe.end(), argv.begin(), argv.end());
    const bool ok = run(probe, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buf[32] = {};
    const ssize_t n = read(out[0], buf, sizeof buf - 1);
    close(out[0]);
    return ok && n > 0 ? std::atol(buf) : -1;
}

int probe_main(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execve(argv[0], argv, environ);
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    std::printf("%ld\n", ru.ru_maxrss);
    return 0;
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
    state.counters["peak_rss_kib"] = double(peak_rss_kib({ZEB_ENVSET_BIN}, env));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_HeadlessRunWithSnapshot)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--peak-rss-of") == 0) return probe_main(argv + 2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
