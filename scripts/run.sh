#!/usr/bin/env bash
# Installs what is missing, builds, prepares a program folder with sample contact lists and
# builds the whitelist from them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGREYLIST_TESTS=OFF
cmake --build build -j "$(nproc)"
program_folder=build/bin
mkdir -p "$program_folder/kontakte" "$program_folder/transfer"
cp -n examples/kontakte/*.kontakt "$program_folder/kontakte/"
"$program_folder/greylist-cli" build
echo
cat "$program_folder/transfer/twexlist.txt"
