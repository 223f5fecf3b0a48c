#!/usr/bin/env bash
# Makes the README's pictures with envset itself: the dialog on EGA and on VGA.
set -euo pipefail
bin=${1:-build/host/envset}
docs=$(cd "$(dirname "$0")" && pwd)
for display in 0 1; do
    drive=$(mktemp -d)
    printf '4%s1' "$display" > "$drive/ZEB.ENV"
    name=$([ "$display" = 0 ] && echo ega || echo vga)
    ZEBPC_DRIVES="C=$drive" ZEBPC_DISPLAY=headless ZEBPC_DATE=2026-12-20 \
        ZEBPC_KEYS="Space Down snap:$docs/envset-$name.png Enter snap:$docs/envset-$name-editing.png Esc Tab" \
        "$bin"
    rm -rf "$drive"
done
