#!/usr/bin/env bash
# The streaming address-book readers on generated ordinary books of 1 GB (many small vCards,
# CSV rows, LDIF records; 20,000 distinct people repeated), each side by side with `wc -l` on
# the same file in the page cache: wall and CPU time (user + system) and peak memory, three
# rounds taking turns, medians reported. The machine may be busy: read the ratios.
# usage: bench/address_books.sh [BUILD_DIR] [--quick]   (--quick: 100 MB books)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
total_mb=1024
[ "${2:-}" = --quick ] && total_mb=100
results=$(mktemp)
trap 'rm -f "$results"' EXIT
measure() {  # kind, label, command...: appends "kind label wall cpu peak_kb" to the results
    local kind=$1 label=$2 log
    shift 2
    log=$(mktemp)
    /usr/bin/time -f "%e %U %S %M" -o "$log" "$@" > /dev/null
    read -r wall user system kb < "$log"
    rm -f "$log"
    echo "$kind $label $wall $(python3 -c "print(f'{$user + $system:.2f}')") $kb" >> "$results"
}
for kind in vcard csv ldif; do
    book=${TMPDIR:-/tmp}/greylist-book-$total_mb.$kind
    [ -f "$book" ] || python3 bench/generate_address_books.py "$kind" "$book" --total-mb "$total_mb"
    echo "== $book: $(du -h "$book" | cut -f1); $("$build/bin/address_book_read" "$kind" "$book")"
    cat "$book" > /dev/null
    for _ in 1 2 3; do
        measure "$kind" wc wc -l "$book"
        measure "$kind" reader "$build/bin/address_book_read" "$kind" "$book"
    done
done
python3 - "$results" << 'PYTHON'
import statistics
import sys
rows = {}
for line in open(sys.argv[1]):
    kind, label, wall, cpu, kb = line.split()
    rows.setdefault((kind, label), []).append((float(wall), float(cpu), int(kb)))
for kind in ("vcard", "csv", "ldif"):
    wc, reader = rows[(kind, "wc")], rows[(kind, "reader")]
    wall = [statistics.median(r[0] for r in runs) for runs in (wc, reader)]
    cpu = [statistics.median(r[1] for r in runs) for runs in (wc, reader)]
    peak = max(r[2] for r in reader) / 1024
    print(f"{kind}: reader {wall[1]:.2f} s wall ({wall[1] / wall[0]:.2f} x wc -l), "
          f"{cpu[1]:.2f} s CPU ({cpu[1] / max(cpu[0], 0.01):.2f} x wc -l), peak {peak:.1f} MB")
PYTHON
