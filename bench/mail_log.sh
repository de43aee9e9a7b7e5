#!/usr/bin/env bash
# The Postfix log import on a generated mail.log (1 GB, RFC 3339 times), side by side with
# `wc -l` over the same file: wall time, CPU time (user + system, steadier on a busy machine)
# and peak memory of each, the file in the page cache. They take turns for five rounds
# (medians reported). The import writes into a scratch contact folder, fresh each round.
# usage: bench/mail_log.sh [BUILD_DIR] [--quick]   (--quick: 100 MB)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
total_mb=1024
[ "${2:-}" = --quick ] && total_mb=100
log=${TMPDIR:-/tmp}/greylist-mail-$total_mb.log
[ -f "$log" ] || python3 bench/generate_mail_log.py "$log" --total-mb "$total_mb"
echo "== $log: $(du -h "$log" | cut -f1), $(wc -l < "$log") lines"
cat "$log" > /dev/null  # into the page cache for both alike
results=$(mktemp)
folder=$(mktemp -d)
trap 'rm -rf "$results" "$folder"' EXIT
measure() {  # label, command...: appends "label wall cpu peak_kb" to the results
    local label=$1 times
    shift
    times=$(mktemp)
    /usr/bin/time -f "%e %U %S %M" -o "$times" "$@" > /dev/null 2>&1
    read -r wall user system kb < "$times"
    rm -f "$times"
    echo "$label $wall $(python3 -c "print(f'{$user + $system:.2f}')") $kb" | tee -a "$results"
}
for _ in 1 2 3 4 5; do
    measure wc wc -l "$log"
    rm -f "$folder"/*.kontakt
    measure import "$build/bin/greylist-cli" import -q -c "$folder" --from postfix-log \
        --name gesendet "$log"
done
python3 - "$results" << 'PYTHON'
import statistics
import sys
rows = {}
for line in open(sys.argv[1]):
    label, wall, cpu, kb = line.split()
    rows.setdefault(label, []).append((float(wall), float(cpu), int(kb)))
median = {label: (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs),
                  max(r[2] for r in runs)) for label, runs in rows.items()}
for label, (wall, cpu, kb) in median.items():
    print(f"{label}: {wall:.2f} s wall, {cpu:.2f} s CPU, peak memory {kb / 1024:.1f} MB")
wc, imported = median["wc"], median["import"]
print(f"import / wc -l: {imported[0] / wc[0]:.2f} wall, {imported[1] / max(wc[1], 0.01):.2f} CPU")
PYTHON
