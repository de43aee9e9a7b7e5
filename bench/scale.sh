#!/usr/bin/env bash
# Scale figures: greylist-cli build over 20,000 contact lists, over one 400 MB list of repeated
# lines and over one list that is a single 200 MB "*@" line (time and peak memory, cat over the
# same files beside it); the window's whitelist run on the million distinct domains; the editor
# opening and sorting a 50 MB list.
# usage: bench/scale.sh [BUILD_DIR]   (a Release build with -DGREYLIST_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
data=bench/data
[ -d "$data/many" ] || python3 bench/generate_contacts.py "$data/many" --lists 20000 --lines 1000000
[ -d "$data/one-big" ] || python3 bench/generate_contacts.py "$data/one-big" --lists 1 --lines 2000000
[ -d "$data/distinct" ] || python3 bench/generate_contacts.py "$data/distinct" --distinct
[ -d "$data/bigrep" ] || python3 bench/generate_contacts.py "$data/bigrep" --repeat-line-mb 400
[ -d "$data/bigline" ] || python3 bench/generate_contacts.py "$data/bigline" --long-line-mb 200
for kind in many bigrep bigline; do
    dir="$data/$kind"
    echo "== $kind: $(ls "$dir" | wc -l) lists, $(du -sh "$dir" | cut -f1)"
    /usr/bin/time -f "cat: %e s" sh -c "cat $dir/*.kontakt > /dev/null"
    rm -f "$data/$kind.txt"
    /usr/bin/time -f "greylist-cli build: %e s, peak memory %M KB" \
        "$build/bin/greylist-cli" build --contacts "$dir" --output "$data/$kind.txt" > /dev/null
done
echo "== the window's whitelist run on $data/distinct, beside greylist-cli build (medians of 5 rounds)"
cat "$data"/distinct/*.kontakt > /dev/null  # the lists back in the page cache for both
window=(); cli=()
for _ in 1 2 3 4 5; do
    window+=("$("$build/bin/gui_run_bench" "$data/distinct" 2> /dev/null | grep -o '[0-9]* ms' | cut -d' ' -f1)")
    rm -f "$data/distinct-cli.txt"
    start=$(date +%s%N)
    "$build/bin/greylist-cli" build --contacts "$data/distinct" --output "$data/distinct-cli.txt" > /dev/null
    cli+=("$(( ($(date +%s%N) - start) / 1000000 ))")
done
window_ms=$(printf '%s\n' "${window[@]}" | sort -n | sed -n 3p)
cli_ms=$(printf '%s\n' "${cli[@]}" | sort -n | sed -n 3p)
echo "click to painted result: $window_ms ms; greylist-cli build: $cli_ms ms" \
    "($(python3 -c "print(f'{$window_ms / $cli_ms:.2f}')") times)"
echo "== editor on the 50 MB list"
cp -r "$data/one-big" "$data/one-big-editor"
/usr/bin/time -f "editor: peak memory %M KB" "$build/bin/editor_open_bench" "$data/one-big-editor"
rm -rf "$data/one-big-editor"
