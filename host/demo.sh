#!/usr/bin/env bash
# Runs envset with a drive folder of its own (./envset-drive): in a window where
# there is a display, otherwise headless with a short demonstration script that
# writes the screen to a PNG. The folder is made afresh at every run (whatever is
# in it goes), so that each run starts as the README shows.
set -euo pipefail
bin=$1
drive=${ENVSET_DEMO_DRIVE:-$PWD/envset-drive}
rm -rf -- "$drive"
mkdir -p "$drive"
export ZEBPC_DRIVES="${ZEBPC_DRIVES:-C=$drive}"
why="no display"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${ZEBPC_DISPLAY:-window}" = window ]; then
    # A display that is set but answers nobody ends envset at once with one line.
    errors=$(mktemp)
    trap 'rm -f "$errors"' EXIT
    status=0
    "$bin" 2> "$errors" || status=$?
    if [ "$status" -ne 2 ] || ! grep -q "no window can be opened" "$errors"; then
        cat "$errors" >&2
        [ "$status" -eq 0 ] && echo "envset ended; ZEB.DEF is in $drive"
        exit "$status"
    fi
    echo "$(cat "$errors"); showing the headless demonstration instead" >&2
    why="no window could be opened"
fi
out=${ZEBPC_SNAPSHOT:-$PWD/envset-demo.png}
# Step the library drive on, move to the directory item, take the picture, leave.
ZEBPC_DISPLAY=headless ZEBPC_KEYS="Space Down snap:$out Tab" ZEBPC_SNAPSHOT="" "$bin"
echo "envset ran headless ($why): the screen is in $out, ZEB.DEF in $drive"
