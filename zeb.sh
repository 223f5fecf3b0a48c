#!/usr/bin/env bash
# Prepares the machine, builds, and runs envset, the tests or the sanitizer tests.
#   ./zeb.sh run        envset in a window (headless demonstration without a display)
#   ./zeb.sh test       the whole test suite
#   ./zeb.sh asan-test  the test suite built with AddressSanitizer and UBSan
#   ./zeb.sh bench      the benchmark programs, then a table of their goals
#   ./zeb.sh fuzz       every fuzz target for a bounded time (FUZZ_SECONDS each, default 10)
#   ./zeb.sh web        the browser page, as static files in build-web/site
#   ./zeb.sh web-test   the page in Debian's chromium and Firefox ESR, held against the Linux build
#   ./zeb.sh format     the lines changed since main checked against .clang-format
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev
          libbenchmark-dev libx11-dev unifont xvfb xdotool xclip xauth tmux strace
          locales  # the charmaps and locale sources the terminal tests build their locales from
          dbus-daemon ibus ibus-libpinyin x11-xkb-utils  # the window tests' input method and layouts
          clang libclang-rt-14-dev)  # clang++ and its sanitizer and libFuzzer runtimes
PACKAGES+=(clang-format git)  # ./zeb.sh format

WEB_PACKAGES=(build-essential cmake unifont emscripten)

prepare_packages() {  # [package...]: the ones named, else PACKAGES
    local missing=() wanted=("$@")
    [ ${#wanted[@]} -eq 0 ] && wanted=("${PACKAGES[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "installing: ${missing[*]}" >&2
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq < /dev/null
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" < /dev/null
}

configure() {  # configure DIR [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; exit 1; }
}

build() {  # build DIR [cmake options...]: everything
    configure "$@"
    cmake --build "$1" -j "$(nproc)"
}

# The page: fontgen for this machine makes the font tables, emscripten the rest.
# Debian's emscripten finds its node modules (acorn) only under Debian's own path.
build_web() {
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    mkdir -p build-web/xterm
    # xterm.js for setup's terminal, exactly as the package-lock pins it.
    command -v npm > /dev/null || prepare_packages nodejs npm  # a node of the machine's own stays
    cp host/web/setup/package.json host/web/setup/package-lock.json build-web/xterm/
    (cd build-web/xterm && npm ci --no-audit --no-fund --loglevel=error < /dev/null)
    g++ -std=c++20 -O2 tools/fontgen.cpp -o build-web/fontgen-native
    emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DZEB_BENCH=OFF \
        -DZEB_FONTGEN="$PWD/build-web/fontgen-native" \
        -DZEB_XTERM_DIR="$PWD/build-web/xterm/node_modules/@xterm/xterm" > build-web.configure.log 2>&1 ||
        { cat build-web.configure.log; exit 1; }
    cmake --build build-web -j "$(nproc)"
    local packed
    packed=$(tar -C build-web/site -cf - . | gzip -9 | wc -c)
    echo "the page is in build-web/site ($packed bytes compressed): serve that folder, open index.html"
    # What a visitor downloads stays small enough for a slow line.
    [ "$packed" -le 1048576 ] || { echo "the page is over 1 MB compressed" >&2; exit 1; }
}

# The C++ lines changed since this branch left main, working tree included, in the
# form .clang-format gives them. The base is the merge base with main, not the
# commit before: on main itself, a merge among them, that is HEAD and nothing is
# checked; on a branch it is where the branch left main, whatever main did since.
check_format() {
    local main="" ref base out
    for ref in origin/main main; do
        if git rev-parse -q --verify "$ref^{commit}" > /dev/null; then
            main=$ref
            break
        fi
    done
    if [ -z "$main" ] || ! base=$(git merge-base HEAD "$main" 2> /dev/null); then
        echo "format: no main branch to compare with here, nothing checked"
        return 0
    fi
    if [ "$base" = "$(git rev-parse HEAD)" ] && git diff --quiet HEAD --; then
        echo "format: nothing changed since $main, nothing to check"
        return 0
    fi
    # C++ alone: .clang-format is its form; the page's scripts and packages keep their own.
    out=$(git clang-format --quiet --extensions cpp,h --diff "$base" --) || { echo "$out"; return 1; }
    if [ -n "$out" ]; then
        echo "$out"
        echo "format: the lines above, changed since $main, differ from .clang-format's form" \
             "(git clang-format $base puts them right)"
        return 1
    fi
    echo "format: the lines changed since $main keep .clang-format's form"
}

case "${1:-run}" in
    run)
        prepare_packages
        configure build
        cmake --build build -j "$(nproc)" --target envset setup  # what the README runs, not the tests
        exec host/demo.sh build/host/envset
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
        bench/goals.sh build  # every benchmark, then the table of goals
        ;;
    fuzz)
        prepare_packages
        cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
            -DCMAKE_CXX_COMPILER=clang++ -DZEB_FUZZ=ON -DZEB_BENCH=OFF > build-fuzz.configure.log 2>&1 ||
            { cat build-fuzz.configure.log; exit 1; }
        cmake --build build-fuzz -j "$(nproc)" --target fuzz_all
        # New inputs go to a scratch corpus; the seeds in fuzz/corpus stay as committed.
        mkdir -p build-fuzz/artifacts
        failed=0
        for src in fuzz/*.cpp; do
            name=$(basename "$src" .cpp)
            mkdir -p "build-fuzz/corpus/$name"
            log="build-fuzz/fuzz_$name.log"
            dict=()
            [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
            # Inputs that once failed run once each first: kept out of the seeds
            # where they would slow every run the fuzzer makes from them.
            regressions=()
            [ -d "fuzz/regressions/$name" ] && regressions=(fuzz/regressions/"$name"/*)
            if { [ ${#regressions[@]} -eq 0 ] || build-fuzz/fuzz/"fuzz_$name" -rss_limit_mb=4096 \
                    -artifact_prefix=build-fuzz/artifacts/"$name-" "${regressions[@]}" > "$log" 2>&1; } &&
                build-fuzz/fuzz/"fuzz_$name" -max_total_time="${FUZZ_SECONDS:-10}" -timeout=20 -rss_limit_mb=4096 \
                -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/"$name-" "${dict[@]}" \
                "build-fuzz/corpus/$name" "fuzz/corpus/$name" > "$log" 2>&1; then
                runs=$(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
                rate=$(grep -o 'average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$')
                # A target whose execution is many checked steps (editor_keys) says how many.
                steps=$(grep -o 'checked_steps: *[0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
                if [ -n "$steps" ] && [ "$runs" -gt 0 ]; then
                    steps=", $(awk -v s="$steps" -v n="$runs" -v r="$rate" \
                        'BEGIN { printf "%.0f checked steps a second (%.1f an execution)", s * r / n, s / n }')"
                fi
                echo "fuzz_$name: $runs executions, $rate a second$steps, no fault"
            else
                echo "fuzz_$name: FAILED"
                tail -n 60 "$log"
                failed=1
            fi
        done
        exit $failed
        ;;
    format)
        prepare_packages clang-format git
        check_format
        ;;
    web)
        prepare_packages "${WEB_PACKAGES[@]}"
        build_web
        ;;
    web-test)
        prepare_packages
        prepare_packages "${WEB_PACKAGES[@]}" chromium
        apt-cache show firefox-esr > /dev/null 2>&1 && prepare_packages firefox-esr
        build build
        build_web  # brings npm too
        # puppeteer-core only drives the system's chromium and Firefox ESR: it downloads no browser.
        mkdir -p build-web/browser-test
        cp tests/web/package.json tests/web/*.mjs build-web/browser-test/
        (cd build-web/browser-test && npm install --no-audit --no-fund --loglevel=error < /dev/null)
        node build-web/browser-test/browser_test.mjs --site build-web/site --envset build/host/envset \
            --setup build/host/setup --chromium /usr/bin/chromium ${WEB_SHOT:+--shot "$WEB_SHOT"} \
            ${WEB_SETUP_SHOT:+--setup-shot "$WEB_SETUP_SHOT"}
        # The same page in Firefox ESR, driven over WebDriver BiDi.
        if [ -x /usr/bin/firefox-esr ]; then
            node build-web/browser-test/browser_test.mjs --site build-web/site --envset build/host/envset \
                --setup build/host/setup --firefox /usr/bin/firefox-esr
        else
            echo "browser tests in Firefox skipped: this system has no firefox-esr"
        fi
        # Drive C's storage, in chromium and (where it is installed) Firefox ESR.
        node build-web/browser-test/store_test.mjs --site build-web/site --envset build/host/envset \
            --chromium /usr/bin/chromium --firefox /usr/bin/firefox-esr
        ;;
    *)
        echo "usage: $0 run|test|asan-test|bench|fuzz|format|web|web-test" >&2
        exit 2
        ;;
esac
