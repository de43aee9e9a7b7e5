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
run() {
    local target=$1 corpus limits=(-timeout=10 -rss_limit_mb=2048)
    # Entries from 4096 bytes on take another way into the whitelist.
    [ "$target" = fuzz_derivation ] && limits+=(-max_len=16384)
    corpus=$(mktemp -d)
    if [ -d fuzz/corpus/"$target" ]; then
        cp fuzz/corpus/"$target"/* "$corpus"/
    fi
    if "$build/bin/$target" -max_total_time="$seconds" "${limits[@]}" \
        "$corpus" > "$build/$target.log" 2>&1; then
        echo "fuzz: $target: $(grep -o 'Done [0-9]* runs' "$build/$target.log")"
        rm -rf "$corpus"
    else
        echo "fuzz: $target FOUND A FAULT:"
        tail -40 "$build/$target.log"
        rm -rf "$corpus"
        return 1
    fi
}
# Every target the build made, whatever fuzz/CMakeLists.txt lists.
mapfile -t targets < <(cd "$build/bin" && ls fuzz_* | sort)
status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
    run "${targets[i]}" & first=$!
    second=
    if ((i + 1 < ${#targets[@]})); then
        run "${targets[i + 1]}" & second=$!
    fi
    wait "$first" || status=1
    [ -z "$second" ] || wait "$second" || status=1
done
exit $status
