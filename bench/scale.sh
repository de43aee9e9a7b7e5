#!/usr/bin/env bash
# Scale figures: greylist-cli build over 20,000 contact lists and over one 50 MB list (time and
# peak memory), and the editor opening and sorting the 50 MB list.
# usage: bench/scale.sh [BUILD_DIR]   (a Release build with -DGREYLIST_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
data=bench/data
[ -d "$data/many" ] || python3 bench/generate_contacts.py "$data/many" --lists 20000 --lines 1000000
[ -d "$data/one-big" ] || python3 bench/generate_contacts.py "$data/one-big" --lists 1 --lines 2000000
for kind in many one-big; do
    dir="$data/$kind"
    echo "== $kind: $(ls "$dir" | wc -l) lists, $(du -sh "$dir" | cut -f1)"
    /usr/bin/time -f "greylist-cli build: %e s, peak memory %M KB" \
        "$build/bin/greylist-cli" build --contacts "$dir" --output "$data/$kind.txt" > /dev/null
done
echo "== editor on the 50 MB list"
cp -r "$data/one-big" "$data/one-big-editor"
/usr/bin/time -f "editor: peak memory %M KB" "$build/bin/editor_open_bench" "$data/one-big-editor"
rm -rf "$data/one-big-editor"
