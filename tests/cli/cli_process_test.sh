#!/usr/bin/env bash
# Runs the real greylist-cli binary: exit codes, and a write that fails half-way.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
check() {
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: expected [$3], got [$2]"
        failures=$((failures + 1))
    fi
}

mkdir -p "$work/kontakte"
for i in $(seq 1 200); do
    printf 'user%d@Domain%d.example\r\n' "$i" "$i" >> "$work/kontakte/big.kontakt"
done

"$cli" build --contacts "$work/kontakte" --output "$work/twexlist.txt" > /dev/null
check "build exits 0" "$?" 0
cp "$work/twexlist.txt" "$work/before.txt"

# Grow the contact list so the next whitelist is larger than the file size limit allows.
for i in $(seq 201 400); do
    printf 'user%d@Domain%d.example\r\n' "$i" "$i" >> "$work/kontakte/big.kontakt"
done
limit_blocks=$(( $(stat -c %s "$work/before.txt") / 1024 + 1 ))
err=$( (trap '' XFSZ; ulimit -f "$limit_blocks"; "$cli" build --contacts "$work/kontakte" \
    --output "$work/twexlist.txt" 2>&1 >/dev/null) )
status=$?
check "failed write exits 1" "$status" 1
check "failed write message" "$err" "Stream-Schreibfehler."
cmp -s "$work/before.txt" "$work/twexlist.txt"
check "previous whitelist unchanged" "$?" 0
check "no temporary file left" "$(ls -A "$work" | tr '\n' ' ')" "before.txt kontakte twexlist.txt "

"$cli" bauen > /dev/null 2>&1
check "usage error exits 2" "$?" 2

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
