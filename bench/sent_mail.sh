#!/usr/bin/env bash
# The sent-mail reader on a generated mbox (100,000 messages, 1 GB, attachments of up to
# 20 MB), side by side with `cat` over the same file and with Python's mailbox and email
# modules doing the same job: time and peak memory of each, the file in the page cache.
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
measure() {  # label, command...: prints wall seconds and peak memory
    local label=$1 log
    shift
    log=$(mktemp)
    /usr/bin/time -f "%e %M" -o "$log" "$@" > /dev/null
    read -r seconds kb < "$log"
    rm -f "$log"
    echo "$label: $seconds s, peak memory $((kb / 1024)) MB"
    eval "${label//[^a-z]/_}=$seconds"
}
for round in 1 2 3; do
    echo "-- round $round"
    measure cat cat "$mbox"
    measure reader "$build/bin/sent_mail_read" "$mbox"
    measure python python3 bench/sent_mail_python.py "$mbox"
    echo "reader / cat: $(python3 -c "print(f'{$reader / max($cat, 0.01):.2f}')")," \
        "python / reader: $(python3 -c "print(f'{$python / max($reader, 0.01):.1f}')")"
done
"$build/bin/sent_mail_read" "$mbox"
python3 bench/sent_mail_python.py "$mbox"
