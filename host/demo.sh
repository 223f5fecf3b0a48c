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
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${ZEBPC_DISPLAY:-window}" = window ]; then
    "$bin"
    echo "envset ended; ZEB.DEF is in $drive"
    exit 0
fi
out=${ZEBPC_SNAPSHOT:-$PWD/envset-demo.png}
# Step the library drive on, move to the directory item, take the picture, leave.
ZEBPC_DISPLAY=headless ZEBPC_KEYS="Space Down snap:$out Tab" ZEBPC_SNAPSHOT="" "$bin"
echo "envset ran headless (no display): the screen is in $out, ZEB.DEF in $drive"
