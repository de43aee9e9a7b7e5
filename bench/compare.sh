#!/usr/bin/env bash
# Times greylist-cli build side by side with cat over the same files (the I/O floor), with a
# coreutils pipeline doing the same job and, when given, with an earlier greylist-cli (the
# baseline), on a generated folder of repeated domains and on one of a million distinct domains
# (a third with umlauts); then greylist-cli lint against build. Each run writes a new file.
# hyperfine runs one command ten times, then the next; on a shared machine whose speed drifts,
# the interleaved rounds at the end (cat, build, baseline, in turn) give the steadier ratios.
# Needs: hyperfine, GNU time, python3.
# usage: bench/compare.sh [BUILD_DIR] [BASELINE_CLI]   (Release builds; default build-rel)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
baseline=${2:-}
cli="$PWD/$build/bin/greylist-cli"
data=bench/data
[ -d "$data/repeated" ] || python3 bench/generate_contacts.py "$data/repeated"
[ -d "$data/distinct" ] || python3 bench/generate_contacts.py "$data/distinct" --distinct

pipeline='cat DIR/*.kontakt | tr -d "\r" | sed -n -e "/^\*@/{p;d}" -e "s/^[^@]*@/*@/p" | tr A-Z a-z | sort -f -u > OUT'
for kind in repeated distinct; do
    dir="$data/$kind"
    out="$data/$kind-out.txt"
    echo "== $kind: $(ls "$dir" | wc -l) lists, $(cat "$dir"/*.kontakt | wc -l) lines, $(du -sh "$dir" | cut -f1)"
    commands=(-n cat "cat $dir/*.kontakt > /dev/null"
              -n greylist-cli "$cli build --contacts $dir --output $out > /dev/null")
    if [ -n "$baseline" ]; then
        commands+=(-n baseline "$baseline build --contacts $dir --output $out > /dev/null")
    fi
    commands+=(-n lint "$cli lint --contacts $dir > /dev/null || true"
               -n coreutils "$(echo "$pipeline" | sed "s|DIR|$dir|; s|OUT|$out|")")
    hyperfine --warmup 2 --runs 10 --prepare "rm -f $out" --export-markdown "$data/$kind.md" \
        "${commands[@]}"
    for program in "$cli" $baseline; do
        rm -f "$out"
        /usr/bin/time -f "$program build: peak memory %M KB" \
            "$program" build --contacts "$dir" --output "$out" > /dev/null
    done
    /usr/bin/time -f "lint: peak memory %M KB" "$cli" lint --contacts "$dir" > /dev/null || true
done

# Medians of interleaved rounds: each round runs cat, build and the baseline one after another.
rounds=11
median() { sort -n | sed -n "$(( (rounds + 1) / 2 ))p"; }
millis() { local start=$(date +%s%N); "$@" > /dev/null; echo $(( ($(date +%s%N) - start) / 1000000 )); }
for kind in repeated distinct; do
    dir="$data/$kind"
    out="$data/$kind-out.txt"
    : > /tmp/greylist-bench-cat; : > /tmp/greylist-bench-build; : > /tmp/greylist-bench-baseline
    for _ in $(seq "$rounds"); do
        millis sh -c "cat $dir/*.kontakt" >> /tmp/greylist-bench-cat
        rm -f "$out"; millis "$cli" build --contacts "$dir" --output "$out" >> /tmp/greylist-bench-build
        if [ -n "$baseline" ]; then
            rm -f "$out"; millis "$baseline" build --contacts "$dir" --output "$out" >> /tmp/greylist-bench-baseline
        fi
    done
    cat_ms=$(median < /tmp/greylist-bench-cat)
    build_ms=$(median < /tmp/greylist-bench-build)
    line="== $kind, interleaved medians of $rounds rounds: cat $cat_ms ms, build $build_ms ms"
    line+=" ($(python3 -c "print(f'{$build_ms / $cat_ms:.2f}')") times cat)"
    if [ -n "$baseline" ]; then
        baseline_ms=$(median < /tmp/greylist-bench-baseline)
        line+=", baseline $baseline_ms ms ($(python3 -c "print(f'{$baseline_ms / $build_ms:.2f}')") times build)"
    fi
    echo "$line"
    rm -f /tmp/greylist-bench-cat /tmp/greylist-bench-build /tmp/greylist-bench-baseline
done
