#!/usr/bin/env bash
# Prepares the machine, builds, and runs envset, the tests or the sanitizer tests.
#   ./zeb.sh run        envset in a window (headless demonstration without a display)
#   ./zeb.sh test       the whole test suite
#   ./zeb.sh asan-test  the test suite built with AddressSanitizer and UBSan
#   ./zeb.sh bench      the benchmark programs
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev
          libbenchmark-dev unifont xvfb xdotool xauth tmux)

prepare_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "installing: ${missing[*]}" >&2
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq < /dev/null
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" < /dev/null
}

build() {  # build DIR [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; exit 1; }
    cmake --build "$dir" -j "$(nproc)"
}

case "${1:-run}" in
    run)
        prepare_packages
        build build
        exec host/demo.sh build/envset
        ;;
    test)
        prepare_packages
        build build
        cd build && ctest --output-on-failure -j "$(nproc)"
        ;;
    asan-test)
        prepare_packages
        build build-asan -DZEB_SANITIZE=ON -DZEB_BENCH=OFF
        cd build-asan && ctest --output-on-failure -j "$(nproc)"
        ;;
    bench)
        prepare_packages
        build build
        for b in build/bench/bench_*; do "$b"; done
        ;;
    *)
        echo "usage: $0 run|test|asan-test|bench" >&2
        exit 2
        ;;
esac
