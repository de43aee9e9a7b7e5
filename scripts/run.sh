#!/usr/bin/env bash
# Installs what is missing, builds, prepares the program folder build/bin with the sample
# contact lists (existing files there are kept) and an empty transfer folder, and starts the
# program. Without a display the whitelist run is done by greylist-cli instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGREYLIST_TESTS=OFF
cmake --build build -j "$(nproc)"
program_folder=build/bin
mkdir -p "$program_folder/kontakte" "$program_folder/transfer"
cp -n examples/kontakte/*.kontakt "$program_folder/kontakte/"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$program_folder/greylist"
fi
echo "Kein Bildschirm gefunden (DISPLAY ist leer): die Whitelist wird mit greylist-cli erstellt."
"$program_folder/greylist-cli" build
