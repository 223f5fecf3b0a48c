#!/usr/bin/env bash
# Prints the microseconds one full-screen fill of FILL.COM takes under dosbox on
# this machine, at dosbox's steady speed: the median of three runs, each timing
# RUNS fills after WARM untimed ones (fill.asm). Needs dosbox and nasm; no test
# or CI run uses it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in dosbox nasm; do
    command -v "$tool" > /dev/null || { echo "measure.sh: $tool is not installed" >&2; exit 1; }
done
runs=$(awk '$1 == "RUNS" && $2 == "equ" { print $3 }' "$here/fill.asm")
dir=$(mktemp -d "${TMPDIR:-/tmp}/dosbox-fill.XXXXXX")
trap 'rm -rf "$dir"' EXIT
nasm -f bin -o "$dir/FILL.COM" "$here/fill.asm"
ticks=()
for _ in 1 2 3; do
    rm -f "$dir/FILLOUT.TXT"
    # The dummy drivers let it run without a display or sound.
    HOME=$dir SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$here/fill.conf" \
        -c "mount c $dir" -c "c:" -c "FILL.COM > FILLOUT.TXT" -c "exit" > /dev/null 2>&1 < /dev/null
    t=$(tr -d '\r' < "$dir/FILLOUT.TXT" | grep -o '^[0-9]*')
    [ -n "$t" ] || { echo "measure.sh: FILL.COM printed no ticks" >&2; exit 1; }
    ticks+=("$t")
done
# A BIOS tick is 65,536 periods of the 1.193182 MHz timer: 54,925.4 µs.
printf '%s\n' "${ticks[@]}" | sort -n | sed -n 2p |
    awk -v n="$runs" '{ printf "%.0f\n", $1 * 54925.4 / n }'
