#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60), two at a time.
# usage: fuzz/run.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGREYLIST_GUI=OFF -DGREYLIST_TESTS=OFF -DGREYLIST_FUZZ=ON > /dev/null
cmake --build "$build" -j "$(nproc)" > /dev/null
status=0
run() {
    local target=$1 corpus
    corpus=$(mktemp -d)
    cp fuzz/corpus/"$target"/* "$corpus"/
    if "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        "$corpus" > "$build/$target.log" 2>&1; then
        echo "fuzz: $target: $(grep -o 'Done [0-9]* runs' "$build/$target.log")"
    else
        echo "fuzz: $target FOUND A FAULT:"
        tail -40 "$build/$target.log"
        return 1
    fi
    rm -rf "$corpus"
}
run fuzz_lines & a=$!
run fuzz_text & b=$!
wait $a || status=1
wait $b || status=1
run fuzz_derivation & a=$!
run fuzz_import & b=$!
wait $a || status=1
wait $b || status=1
exit $status
