#!/usr/bin/env bash
# Runs the real greylist-cli binary: exit codes, and a write that fails half-way.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/check.sh"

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
err=$( (ulimit -f "$limit_blocks"; "$cli" build --contacts "$work/kontakte" \
    --output "$work/twexlist.txt" 2>&1 >/dev/null) )
status=$?
check "failed write exits 1" "$status" 1
check "failed write message" "$err" "Stream-Schreibfehler."
cmp -s "$work/before.txt" "$work/twexlist.txt"
check "previous whitelist unchanged" "$?" 0
check "no temporary file left" "$(ls -A "$work" | tr '\n' ' ')" "before.txt kontakte twexlist.txt "

"$cli" bauen > /dev/null 2>&1
check "usage error exits 2" "$?" 2

# A target that is a folder, and a symlinked target whose link must stay a link.
mkdir "$work/folder.txt"
err=$("$cli" build --contacts "$work/kontakte" --output "$work/folder.txt" 2>&1 >/dev/null)
check "folder target exits 1" "$?" 1
check "folder target message" "$err" "Datei $work/folder.txt kann nicht erstellt werden."
ln -s before.txt "$work/link.txt"
"$cli" build --contacts "$work/kontakte" --output "$work/link.txt" > /dev/null
check "symlinked target stays a link" "$(readlink "$work/link.txt")" before.txt
check "symlinked target file replaced" "$(wc -l < "$work/before.txt")" 400

# A FIFO, a device and a list that is gone are passed over, not waited for.
mkdir "$work/odd"
mkfifo "$work/odd/pipe.kontakt"
ln -s /dev/zero "$work/odd/zero.kontakt"
ln -s vanished "$work/odd/gone.kontakt"
printf 'a@odd.de\r\n' > "$work/odd/real.kontakt"
out=$(timeout 20 "$cli" build --contacts "$work/odd" --output "$work/odd.txt")
check "fifo and device skipped" "$?" 0
check "only the real list is logged" "$(echo "$out" | head -1)" "$work/odd/real.kontakt"

# An output folder without write permission, for a user without root's rights.
mkdir "$work/locked"
printf 'old\r\n' > "$work/locked/twexlist.txt"
chmod 755 "$work"
chmod 555 "$work/locked"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod -R a+rX "$work/kontakte"
fi
err=$("${as_user[@]}" "$cli" build --force --contacts "$work/kontakte" \
    --output "$work/locked/twexlist.txt" 2>&1 >/dev/null)
check "unwritable folder exits 1" "$?" 1
check "unwritable folder message" "$err" "Datei $work/locked/twexlist.txt kann nicht erstellt werden."
check "unwritable folder keeps the old file" "$(cat "$work/locked/twexlist.txt")" "$(printf 'old\r')"
check "unwritable folder gets no new file" "$(ls -A "$work/locked")" "twexlist.txt"
chmod 755 "$work/locked"

# lint: the text report and the JSON report (read by a real JSON parser) hold the same findings.
mkdir "$work/lint"
printf 'ok@a.de\r\nkeine Adresse\r\n*@b@c\r\nx@a.de \r\n*@m\xc3\xbcller.de\r\n' > "$work/lint/a.kontakt"
printf 'y@m\xfcller.de\r\n"quote"@q.de\r\n' > "$work/lint/b.kontakt"
text=$("$cli" lint -c "$work/lint")
check "lint exits 4 on findings" "$?" 4
"$cli" lint -c "$work/lint" --json > "$work/lint.json"
check "lint --json exits 4 on findings" "$?" 4
from_json=$(python3 -c 'import json, sys
for f in json.load(open(sys.argv[1], encoding="utf-8")):
    print("%s:%d: %s" % (f["path"], f["line"], f["message"]))' "$work/lint.json")
check "JSON parses and holds the same findings" "$from_json" "$(echo "$text" | head -n -1)"
check "count line" "$(echo "$text" | tail -1)" "5 Befunde in 2 von 2 Kontaktlisten."
"$cli" lint -c "$work/kontakte" > /dev/null
check "lint exits 0 without findings" "$?" 0
"$cli" explain -c "$work/lint" "$(printf 'm\xc3\xbcller.de')" > /dev/null
check "explain exits 0 for a listed domain" "$?" 0
"$cli" explain -c "$work/lint" nirgends.de > /dev/null
check "explain exits 4 for a domain nobody lists" "$?" 4

finish
