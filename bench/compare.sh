#!/usr/bin/env bash
# Times greylist-cli build side by side with cat over the same files (the I/O floor) and with
# a coreutils pipeline doing the same job, on a generated folder of repeated domains and on one
# of all-distinct domains. Needs: hyperfine, GNU time, python3.
# usage: bench/compare.sh [BUILD_DIR]   (a Release build; default build-rel)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
cli="$PWD/$build/bin/greylist-cli"
data=bench/data
[ -d "$data/repeated" ] || python3 bench/generate_contacts.py "$data/repeated"
[ -d "$data/distinct" ] || python3 bench/generate_contacts.py "$data/distinct" --distinct

pipeline='cat DIR/*.kontakt | tr -d "\r" | sed -n -e "/^\*@/{p;d}" -e "s/^[^@]*@/*@/p" | tr A-Z a-z | sort -f -u > OUT'
for kind in repeated distinct; do
    dir="$data/$kind"
    echo "== $kind: $(ls "$dir" | wc -l) lists, $(cat "$dir"/*.kontakt | wc -l) lines, $(du -sh "$dir" | cut -f1)"
    hyperfine --warmup 2 --runs 10 --export-markdown "$data/$kind.md" \
        -n cat "cat $dir/*.kontakt > /dev/null" \
        -n greylist-cli "$cli build --contacts $dir --output $data/$kind-cli.txt > /dev/null" \
        -n coreutils "$(echo "$pipeline" | sed "s|DIR|$dir|; s|OUT|$data/$kind-coreutils.txt|")"
    /usr/bin/time -f "greylist-cli peak memory: %M KB" \
        "$cli" build --contacts "$dir" --output "$data/$kind-cli.txt" > /dev/null
done
