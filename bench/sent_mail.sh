#!/usr/bin/env bash
# The sent-mail reader on a generated mbox (100,000 messages, 1 GB, attachments of up to
# 20 MB), side by side with `cat` over the same file and with Python's mailbox and email
# modules doing the same job: wall time, CPU time (user + system, steadier on a busy machine)
# and peak memory of each, the file in the page cache. cat and the reader take turns for five
# rounds (medians reported); Python, fifty times slower, runs once.
# usage: bench/sent_mail.sh [BUILD_DIR] [--quick]   (--quick: 10,000 messages, 100 MB)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-rel}
if [ "${2:-}" = --quick ]; then
    messages=10000 total_mb=100
else
    messages=100000 total_mb=1024
fi
mbox=${TMPDIR:-/tmp}/greylist-sent-$messages-$total_mb.mbox
[ -f "$mbox" ] || python3 bench/generate_sent_mbox.py "$mbox" --messages "$messages" \
    --total-mb "$total_mb"
echo "== $mbox: $messages messages, $(du -h "$mbox" | cut -f1)"
cat "$mbox" > /dev/null  # into the page cache for every reader alike
results=$(mktemp)
measure() {  # label, command...: appends "label wall cpu peak_kb" to the results
    local label=$1 log
    shift
    log=$(mktemp)
    /usr/bin/time -f "%e %U %S %M" -o "$log" "$@" > /dev/null
    read -r wall user system kb < "$log"
    rm -f "$log"
    echo "$label $wall $(python3 -c "print(f'{$user + $system:.2f}')") $kb" | tee -a "$results"
}
for _ in 1 2 3 4 5; do
    measure cat cat "$mbox"
    measure reader "$build/bin/sent_mail_read" "$mbox"
done
measure python python3 bench/sent_mail_python.py "$mbox"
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
cat, reader, python = median["cat"], median["reader"], median["python"]
print(f"reader / cat: {reader[0] / cat[0]:.2f} wall, {reader[1] / max(cat[1], 0.01):.2f} CPU; "
      f"python / reader: {python[0] / reader[0]:.1f} wall")
PYTHON
rm -f "$results"
"$build/bin/sent_mail_read" "$mbox"
python3 bench/sent_mail_python.py "$mbox"
