// The window of envset at rest: its resident memory and threads once it shows the
// dialog and waits for a key, on an Xvfb display of its own.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/folders.h"
#include "tests/support/xvfb.h"

namespace {

// A figure of /proc/PID/status ("VmRSS", "Threads"), or -1.
long status_figure(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

void BM_IdleWindow(benchmark::State& state) {
    if (!test_support::have_tool("Xvfb") || !test_support::have_tool("xdotool")) {
        state.SkipWithError("Xvfb or xdotool is not installed");
        return;
    }
    const std::filesystem::path dir = test_support::unique_folder("bench-window", test_support::Medium::Memory);
    for (auto _ : state) {
        test_support::Xvfb xvfb;
        if (xvfb.display().empty()) {
            state.SkipWithError("Xvfb did not start");
            break;
        }
        // No sound device is asked for: the window at rest has none open.
        const pid_t envset = test_support::spawn({ZEB_ENVSET_BIN}, {"DISPLAY=" + xvfb.display(), "ZEBPC_DISPLAY=window",
                                                                   "ZEBPC_DRIVES=C=" + dir.string()});
        const std::string shown = "DISPLAY=" + xvfb.display() +
                                  " timeout 20 xdotool search --sync --onlyvisible --name envset > /dev/null 2>&1";
        if (std::system(shown.c_str()) != 0) state.SkipWithError("the window did not show");
        // What the window system sends while it maps is taken, then it waits.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        state.counters["idle_rss_kib"] = double(status_figure(envset, "VmRSS"));
        state.counters["idle_threads"] = double(status_figure(envset, "Threads"));
        kill(envset, SIGTERM);
        test_support::wait_for(envset, 20);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_IdleWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
