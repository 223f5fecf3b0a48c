#!/usr/bin/env bash
# Runs every benchmark program of a build (their usual output on the way) and then
# prints the figures that have a goal, as a Markdown table: figure, goal, what
# this run measured, and whether it holds. Exit status 0 whatever they measured.
#   bench/goals.sh BUILD_DIR
# DOSBOX_FILL_US: what one full-screen fill takes under dosbox on this machine.
# Without it, bench/dosbox/measure.sh measures it where dosbox and nasm are
# installed, at dosbox's steady speed; elsewhere the figure it gave when last
# run by hand on this machine (bench/dosbox/README.md).
set -euo pipefail
build=${1:?usage: bench/goals.sh BUILD_DIR}
out=$build/bench/results
mkdir -p "$out"
rm -f "$out"/*.json
for b in "$build"/bench/bench_*; do
    "$b" --benchmark_out="$out/$(basename "$b").json" --benchmark_out_format=json
done

# One line per figure a benchmark reported: name, key, value.
figures=$(awk '
    /"name":/ { split($0, q, "\""); name = q[4] }
    /^ *"[a-z_0-9]+": -?[0-9.e+-]+,?$/ { split($0, q, "\""); v = $2; sub(",", "", v); print name, q[2], v }
    /"time_unit":/ { split($0, q, "\""); print name, "time_unit", q[4] }
' "$out"/*.json)

value() {  # value BENCHMARK KEY
    awk -v n="$1" -v k="$2" '$1 == n && $2 == k { print $3; exit }' <<< "$figures"
}

# row FIGURE GOAL_TEXT MEASURED OP LIMIT
row() {
    local holds=no
    if [ -n "$3" ] && awk -v m="$3" -v l="$5" -v op="$4" 'BEGIN { exit !(op == "<=" ? m <= l : m >= l) }'; then
        holds=yes
    fi
    printf '| %s | %s | %s | %s |\n' "$1" "$2" "${3:-not measured}" "$holds"
}
fmt() { [ -n "$1" ] && awk -v v="$1" -v d="${2:-2}" 'BEGIN { printf "%.*f", d, v }'; }

echo
echo "| figure | goal | measured | holds |"
echo "|---|---|---|---|"
row "headless envset run with its snapshot, beside /bin/true (x_true)" "at most 3" \
    "$(fmt "$(value BM_HeadlessRunWithSnapshot/min_time:1.000 x_true)")" "<=" 3
rss=$(value BM_HeadlessRunWithSnapshot/min_time:1.000 peak_rss_kib)
row "the same run's peak resident memory, KiB" "at most 5 MB (4,882 KiB)" "$(fmt "$rss" 0)" "<=" 4882
row "envset's window at rest, resident memory, KiB" "at most 40 MB (40,960 KiB)" \
    "$(fmt "$(value BM_IdleWindow/iterations:1 idle_rss_kib)" 0)" "<=" 40960
row "full-screen fill_rect, beside one 32-bit store per plane address" "at most 4" \
    "$(fmt "$(value BM_FillRectScreen/1 x_plane_words)")" "<=" 4
fill=$(value BM_FillRectScreen/1 cpu_time)
unit=$(value BM_FillRectScreen/1 time_unit)
DOSBOX_BY_HAND_US=189
if [ -n "${DOSBOX_FILL_US:-}" ]; then
    dosbox=$DOSBOX_FILL_US how="given"
elif command -v dosbox > /dev/null && command -v nasm > /dev/null && dosbox=$("$(dirname "$0")/dosbox/measure.sh"); then
    how="measured now"
else
    dosbox=$DOSBOX_BY_HAND_US how="measured by hand"
fi
faster=""
[ -n "$fill" ] && faster=$(awk -v d="$dosbox" -v f="$fill" -v u="$unit" \
    'BEGIN { us = u == "ns" ? f / 1000 : u == "ms" ? f * 1000 : f; printf "%.0f", d / us }')
row "the same fill, times faster than under dosbox at its steady speed ($dosbox µs, $how)" "at least 30" \
    "$faster" ">=" 30
row "full repaint of the cell map, beside a plain buffer 8 pixels at a time" "at most 5" \
    "$(fmt "$(value BM_RepaintWholeScreen x_linear)")" "<=" 5
for where in 0:start 1:middle 2:end; do
    row "editor key, 30,000-byte text beside 100 bytes, ${where#*:}" "at most 1.1" \
        "$(fmt "$(value "BM_TypeAndBackspace/30000/${where%%:*}" x_100_bytes)" 3)" "<=" 1.1
done
row "free-block chain reads per number taken (1,000 numbers)" "at most 1/9 (0.111)" \
    "$(fmt "$(value BM_GiveBackAndTake/1000 chain_reads_per_number)" 3)" "<=" 0.1112
row "links written per ring overflow" "at most 8" \
    "$(fmt "$(value BM_GiveBackAndTake/1000 links_per_overflow)" 0)" "<=" 8
