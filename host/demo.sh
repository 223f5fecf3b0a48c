#!/usr/bin/env bash
# Runs envset in a window where there is a display, otherwise headless with a
# short demonstration script, writing the screen to a PNG.
set -euo pipefail
bin=$1
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin"
fi
out=${ZEBPC_SNAPSHOT:-$PWD/envset-demo.png}
ZEBPC_DISPLAY=headless ZEBPC_SNAPSHOT="$out" "$bin" || true
echo "envset ran headless; the screen is in $out"
