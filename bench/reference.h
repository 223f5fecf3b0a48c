// What the benchmarks share: each compares its own loop with a reference that
// gives the same result the plain way, and reports how many times longer its
// loop takes ("x_" counters: 2.0 means twice the reference's time).
//
// The two run back to back in each of ROUNDS rounds, timed by processor time,
// and the ratio is the median of the rounds' ratios: a slow spell of the machine
// falls on both sides of one round or between two, and the median leaves out
// the rounds it skewed. (Each side's best round, taken apart, let one lucky
// round of either side swing a ratio of a side beside itself by 15-40%.)
// References write
// through a local pointer, so that the compiler keeps it in a register, and hand
// their result to DoNotOptimize, so that no store is dropped.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace bench {

// The thread's own processor time: a busy machine that takes the processor away
// now and then does not count against whichever side was running.
struct Clock {
    using time_point = double;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    }
};

// Wall time, for what runs in other processes.
struct WallClock {
    using time_point = double;
    static time_point now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

inline double seconds_since(Clock::time_point start) { return Clock::now() - start; }

constexpr int ROUNDS = 31;

// round(r) times one round of both sides and gives {measured, reference} in
// seconds; the median of the rounds' ratios, 0 where a reference took no time.
template <typename Round>
double median_ratio(Round round) {
    std::array<double, ROUNDS> ratios{};
    for (int r = 0; r < ROUNDS; ++r) {
        const auto [m, ref] = round(r);
        ratios[size_t(r)] = ref > 0 ? m / ref : 0;
    }
    std::nth_element(ratios.begin(), ratios.begin() + ROUNDS / 2, ratios.end());
    return ratios[ROUNDS / 2];
}

// Runs measured(i) and reference(i), i counting on, in ROUNDS rounds of a
// ROUNDS-th of the benchmark's iterations each, and sets counter `name` to the
// median ratio.
template <typename C = Clock, typename Measured, typename Reference>
void compare(benchmark::State& state, const std::string& name, Measured measured, Reference reference) {
    const benchmark::IterationCount per_round = state.iterations() / ROUNDS + 1;
    benchmark::IterationCount i = 0, j = 0;
    state.counters[name] = median_ratio([&](int) {
        double start = C::now();
        for (benchmark::IterationCount k = 0; k < per_round; ++k) measured(i++);
        const double m = C::now() - start;
        start = C::now();
        for (benchmark::IterationCount k = 0; k < per_round; ++k) reference(j++);
        return std::pair<double, double>{m, C::now() - start};
    });
}

// A plain byte-per-pixel buffer is written 8 pixels at a time: bit 7 - k of a
// byte of dots selects byte k of the 8-byte word.
inline const std::array<uint64_t, 256>& dot_masks() {
    static const std::array<uint64_t, 256> masks = [] {
        std::array<uint64_t, 256> m{};
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                if (b & (0x80 >> k)) m[size_t(b)] |= uint64_t(0xFF) << (8 * k);
        return m;
    }();
    return masks;
}
inline uint64_t spread8(uint8_t c) { return c * 0x0101010101010101ull; }
inline uint64_t load8(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
inline void store8(uint8_t* p, uint64_t w) { std::memcpy(p, &w, sizeof w); }

}  // namespace bench
