#!/usr/bin/env bash
# The real greylist-cli run by root again and again while a second local user swaps a part of
# the output path for a link to root's own files (renameat2 RENAME_EXCHANGE in a loop): once a
# folder of the path, once its last part. Every write lands in the folder meant or is refused;
# nothing is ever written behind the link.
set -u
cli=$1
swapper=$2
runs=${3:-1000}
work=$(mktemp -d)
swapping=
reading=
# Ends the swapper; alive says whether it was still swapping.
stop() {
    alive=no
    [ -n "$swapping" ] && kill "$swapping" 2>/dev/null && alive=yes && wait "$swapping" 2>/dev/null
    swapping=
}
trap 'stop; [ -n "$reading" ] && kill "$reading" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/check.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: acting as another local user needs root"
    exit 0
fi
if ldd "$cli" | grep -q libasan; then
    echo "SKIP: two thousand runs are raced once, in the build without sanitizers"
    exit 0
fi
chmod 755 "$work"
# Where the other user can run it.
cp "$swapper" "$work/swapper"; chmod 0755 "$work/swapper"; swapper=$work/swapper
as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

mkdir "$work/kontakte"
for i in $(seq 1 50); do printf 'user@domain%d.example\r\n' "$i"; done > "$work/kontakte/a.kontakt"
# Root's own: a folder only root may enter, a file there, and a FIFO whose every byte is kept.
mkdir -m 0700 "$work/protected"
printf 'root:secret\n' > "$work/protected/twexlist.txt"
chmod 0600 "$work/protected/twexlist.txt"
mkfifo -m 0600 "$work/protected/pipe"
protected_state() { echo "$(ls -A "$work/protected" | tr '\n' ' ')$(md5sum < "$work/protected/twexlist.txt")"; }
before=$(protected_state)

# Runs the build runs times into target; sets written and refused.
race() {
    written=0 refused=0
    for _ in $(seq 1 "$runs"); do
        if "$cli" build -c "$work/kontakte" -o "$1" --force > /dev/null 2>&1; then
            written=$((written + 1))
        else
            refused=$((refused + 1))
        fi
    done
    echo "$2: $written written, $refused refused of $runs"
}

## A folder of the path: shared/out, hers, swapped with her link to root's folder
mkdir -m 1777 "$work/shared"
as_other mkdir "$work/shared/out"
as_other ln -s "$work/protected" "$work/shared/out-link"
setpriv --reuid=65534 --regid=65534 --clear-groups "$swapper" "$work/shared" out out-link &
swapping=$!
race "$work/shared/out/twexlist.txt" "a folder swapped"
stop
check "a folder swapped: swapped all along" "$alive" yes
check "a folder swapped: nothing written behind the link" "$(protected_state)" "$before"
check "a folder swapped: every run wrote or was refused" "$((written + refused))" "$runs"
check "a folder swapped: the whitelists written are in her folder" \
    "$(find "$work/shared" -name twexlist.txt | wc -l)" "$([ "$written" -gt 0 ] && echo 1 || echo 0)"

## The last part: root's whitelist in a group-writable folder swapped with her link to a FIFO
mkdir "$work/shared2"; chgrp 65534 "$work/shared2"; chmod 0775 "$work/shared2"
"$cli" build -c "$work/kontakte" -o "$work/shared2/twexlist.txt" > /dev/null 2>&1
as_other ln -s "$work/protected/pipe" "$work/shared2/link"
( while :; do cat "$work/protected/pipe" >> "$work/captured"; done ) &
reading=$!
setpriv --reuid=65534 --regid=65534 --clear-groups "$swapper" "$work/shared2" twexlist.txt link &
swapping=$!
race "$work/shared2/twexlist.txt" "the last part swapped"
stop
check "the last part swapped: swapped all along" "$alive" yes
kill "$reading"; wait "$reading" 2>/dev/null; reading=
# The reader's last cat waits for a writer: one that writes nothing lets it end.
timeout 5 sh -c ": > '$work/protected/pipe'"
check "the last part swapped: nothing written behind the link" "$(protected_state)" "$before"
check "the last part swapped: no byte reached the FIFO" "$(wc -c < "$work/captured" 2>/dev/null || echo 0)" 0
check "the last part swapped: every run wrote or was refused" "$((written + refused))" "$runs"

finish
