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
check "failed write message" "$err" "Stream-Schreibfehler: Datei zu groß."
cmp -s "$work/before.txt" "$work/twexlist.txt"
check "previous whitelist unchanged" "$?" 0
check "no temporary file left" "$(ls -A "$work" | tr '\n' ' ')" "before.txt kontakte twexlist.txt "

# The import meets the same limit and names the same cause; no contact list is left half made.
printf 'domain%d.example\n' $(seq 1 600) > "$work/gross.txt"
err=$( (ulimit -f "$limit_blocks"; "$cli" import -c "$work/kontakte" "$work/gross.txt" 2>&1 >/dev/null) )
check "import over the file size limit: exit" "$?" 1
check "import over the file size limit: message" "$err" \
    "$work/kontakte/gross.kontakt: E/A-Fehler 27: Datei zu groß."
check "import over the file size limit: no contact list" "$(ls -A "$work/kontakte")" "big.kontakt"
rm "$work/gross.txt"

err=$("$cli" bauen 2>&1 >/dev/null)
check "usage error exits 2" "$?" 2
check "usage error: two lines" "$err" "$(printf 'greylist-cli: Unbekannter Befehl bauen.\nAufruf: greylist-cli --help')"

# A target that is a folder, and a symlinked target whose link must stay a link.
mkdir "$work/folder.txt"
err=$("$cli" build --contacts "$work/kontakte" --output "$work/folder.txt" 2>&1 >/dev/null)
check "folder target exits 1" "$?" 1
check "folder target message" "$err" "Datei $work/folder.txt kann nicht erstellt werden."
ln -s before.txt "$work/link.txt"
"$cli" build --contacts "$work/kontakte" --output "$work/link.txt" > /dev/null
check "symlinked target stays a link" "$(readlink "$work/link.txt")" before.txt
check "symlinked target file replaced" "$(wc -l < "$work/before.txt")" 400

# A character device of our own, like /dev/zero; only root may make one, and on a nodev mount
# it cannot be opened, which would test nothing.
make_zero_device() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: device node rows: mknod needs root"
        return 1
    fi
    if findmnt -n -o OPTIONS --target "$work" | tr ',' '\n' | grep -qx nodev; then
        echo "SKIP: device node rows: $work is mounted nodev"
        return 1
    fi
    mknod "$1" c 1 5
}

# A FIFO and a device are passed over, not waited for.
mkdir "$work/odd"
mkfifo "$work/odd/pipe.kontakt"
have_device=0
make_zero_device "$work/zero" && have_device=1
# Without the device the link would lead nowhere, which is an error of its own (below).
[ "$have_device" -eq 1 ] && ln -s ../zero "$work/odd/zero.kontakt"
printf 'a@odd.de\r\n' > "$work/odd/real.kontakt"
out=$(timeout 20 "$cli" build --contacts "$work/odd" --output "$work/odd.txt")
check "fifo and device skipped" "$?" 0
check "only the real list is logged" "$(echo "$out" | head -1)" "$work/odd/real.kontakt"

# A list that is a symlink leading nowhere cannot be opened, in every command that reads lists.
for link in vanished loop.kontakt; do
    rm -rf "$work/links"; mkdir "$work/links"
    printf 'a@links.de\r\n' > "$work/links/real.kontakt"
    ln -s "$link" "$work/links/loop.kontakt"
    for command in "build -o $work/links.txt" lint "explain links.de"; do
        err=$($cli $command -c "$work/links" 2>&1 >/dev/null)
        check "symlink to $link, $command: exit" "$?" 1
        check "symlink to $link, $command: message" "$err" \
            "Datei $work/links/loop.kontakt kann nicht geöffnet werden."
    done
    check "symlink to $link: nothing written" "$(ls "$work/links.txt" 2>/dev/null)" ""
done

# lint --json with a list that fails after findings were printed: stdout still parses, the
# error is on stderr, exit 1.
mkdir "$work/halfway"
printf 'keine Adresse\r\n' > "$work/halfway/a.kontakt"
ln -s nowhere "$work/halfway/b.kontakt"
"$cli" lint --json -c "$work/halfway" > "$work/halfway.json" 2> "$work/halfway.err"
check "lint --json failing mid-run: exit" "$?" 1
check "lint --json failing mid-run: the findings so far parse" \
    "$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))))' "$work/halfway.json")" 1
check "lint --json failing mid-run: message" "$(cat "$work/halfway.err")" \
    "Datei $work/halfway/b.kontakt kann nicht geöffnet werden."

# The whitelist on a closed or full stdout names the cause; warnings on a closed or full stderr
# give exit 1 although the whitelist was written.
printf 'x@a@b\r\n' > "$work/halfway/a.kontakt"
rm "$work/halfway/b.kontakt"
"$cli" build -c "$work/kontakte" -o - 2> "$work/closed.err" >&-
check "whitelist on a closed stdout: exit" "$?" 1
check "whitelist on a closed stdout: cause" "$(tail -1 "$work/closed.err")" \
    "$(printf 'Stream-Schreibfehler: Ungültiger Dateideskriptor.')"
"$cli" build -c "$work/halfway" -o "$work/halfway.txt" --format=rspamd > /dev/null 2>&-
check "warnings on a closed stderr: exit" "$?" 1
check "warnings on a closed stderr: whitelist written" "$(wc -c < "$work/halfway.txt")" 0
if [ -c /dev/full ]; then
    err=$("$cli" build -c "$work/kontakte" -o - 2>&1 > /dev/full | tail -1)
    check "whitelist on a full stdout: cause" "$err" \
        "Stream-Schreibfehler: Auf dem Gerät ist kein Speicherplatz mehr verfügbar."
    "$cli" build -c "$work/halfway" -o "$work/halfway.txt" --format=rspamd > /dev/null 2> /dev/full
    check "warnings on a full stderr: exit" "$?" 1
fi

# With the whitelist on stdout, a log on a closed or full stderr fails the run.
"$cli" build -c "$work/kontakte" -o - > /dev/null 2>&-
check "whitelist on stdout, stderr closed: exit" "$?" 1
if mknod "$work/full" c 1 7 2>/dev/null; then
    "$cli" build -c "$work/kontakte" -o - > /dev/null 2> "$work/full"
    check "whitelist on stdout, stderr full: exit" "$?" 1
fi

# A reader holding a shared lock on the file to be written (flock -s needs only read access):
# the write says so within 2 s, gives up after --lock-wait naming the file, writes nothing, and
# succeeds once the reader lets go in time. Each row: the command's file, the reader's time,
# --lock-wait, the exit status, and the last line on stderr.
mkdir "$work/lock"
printf 'a@lock.de\r\n' > "$work/lock/a.kontakt"
printf 'lock.de\n' > "$work/lock.txt"
# hold_shared_lock FILE SECONDS: a reader's shared lock, held by the process $! names.
hold_shared_lock() {
    (exec 9< "$1" && flock -s 9 && exec sleep "$2") &
    sleep 0.2
}
# wait_for_line FILE TEXT SECONDS: true once FILE holds a line with TEXT, false after SECONDS.
wait_for_line() {
    local deadline=$(( $(date +%s%N) + $3 * 1000000000 ))
    until grep -qF -- "$2" "$1" 2>/dev/null; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
while IFS='|' read -r name file held limit status last command; do
    printf 'old\r\n' > "$file"
    hold_shared_lock "$file" "$held"
    holder=$!
    # shellcheck disable=SC2086
    "$cli" $command --lock-wait "$limit" > "$work/lock.out" 2> "$work/lock.err" &
    runner=$!
    wait_for_line "$work/lock.err" "Hinweis: Datei $file ist gesperrt; warte …" 2
    check "$name: waiting told within 2 s" "$?" 0
    wait "$runner"
    check "$name: exit" "$?" "$status"
    check "$name: last message" "$(tail -1 "$work/lock.err")" "$last"
    [ "$status" -eq 1 ] && check "$name: nothing written" "$(cat "$file")" "$(printf 'old\r')"
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    rm -f "$file"
done <<EOF_LOCKS
build, reader stays|$work/lock/out.txt|30|1|1|Datei $work/lock/out.txt ist weiterhin gesperrt; Schreiben aufgegeben.|build -c $work/lock -o $work/lock/out.txt --force
build, reader lets go|$work/lock/out.txt|1.5|20|0|Hinweis: Datei $work/lock/out.txt ist gesperrt; warte …|build -c $work/lock -o $work/lock/out.txt --force
import, reader stays|$work/lock/lock.kontakt|30|1|1|Datei $work/lock/lock.kontakt ist weiterhin gesperrt; Schreiben aufgegeben.|import -c $work/lock $work/lock.txt
EOF_LOCKS
# What a run printed before it was killed while waiting is there for the reader (cron's mail).
printf 'old\r\n' > "$work/lock/out.txt"
hold_shared_lock "$work/lock/out.txt" 30
holder=$!
"$cli" build -c "$work/lock" -o "$work/lock/out.txt" --force > "$work/lock.out" 2> "$work/lock.err" &
runner=$!
wait_for_line "$work/lock.err" "ist gesperrt; warte" 2
check "killed while waiting: waiting told" "$?" 0
{ kill -KILL "$runner" && wait "$runner"; } 2> /dev/null
check "killed while waiting: the log printed so far is there" "$(cat "$work/lock.out")" \
    "$work/lock/a.kontakt"
kill "$holder"
wait "$holder" 2>/dev/null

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
check "count line" "$(echo "$text" | tail -1)" "4 Befunde in 1 von 2 Kontaktlisten."
"$cli" lint -c "$work/kontakte" > /dev/null
check "lint exits 0 without findings" "$?" 0
"$cli" explain -c "$work/lint" "$(printf 'm\xc3\xbcller.de')" > /dev/null
check "explain exits 0 for a listed domain" "$?" 0
"$cli" explain -c "$work/lint" nirgends.de > /dev/null
check "explain exits 4 for a domain nobody lists" "$?" 4

# import: a source that is not a regular file is named so, and nothing is waited for; a folder
# is taken for a Maildir and told what it lacks.
sources=("$work/odd/pipe.kontakt")
[ "$have_device" -eq 1 ] && sources+=("$work/zero")
for source in "${sources[@]}"; do
    err=$(timeout 20 "$cli" import -c "$work/kontakte" "$source" 2>&1 >/dev/null)
    check "import ${source##*/}: exit" "$?" 1
    check "import ${source##*/}: message" "$err" "$source ist keine reguläre Datei."
done
err=$("$cli" import -c "$work/kontakte" "$work/lint" 2>&1 >/dev/null)
check "import of a folder: exit" "$?" 1
check "import of a folder: message" "$err" \
    "Verzeichnis $work/lint ist kein Maildir-Ordner: ihm fehlen cur und new."
err=$(cd "$work" && "$cli" import -c "$work/kontakte" . 2>&1 >/dev/null)
check "import .: message" "$err" "Verzeichnis . ist kein Maildir-Ordner: ihm fehlen cur und new."
err=$("$cli" import -c "$work/kontakte" "$work/fehlt.txt" 2>&1 >/dev/null)
check "import of a missing source names it" "$err" "$work/fehlt.txt: Datei nicht gefunden."

# The program folder of an installed copy, GREYLIST_HOME and HOME, against the real binary:
# nothing is made before it is needed, and a default folder that cannot be read is an error.
mkdir -p "$work/inst/bin" "$work/inst/share/greylist" "$work/home" "$work/ro-home"
cp "$cli" "$work/inst/bin/greylist-cli"
installed="$work/inst/bin/greylist-cli"
chmod 555 "$work/ro-home"
for call in "--version" "--help" "lint -c $work/kontakte" "bauen"; do
    # shellcheck disable=SC2086
    env -u GREYLIST_HOME -u XDG_DATA_HOME HOME="$work/home" "$installed" $call > /dev/null 2>&1
    check "$call makes no folder" "$(ls -A "$work/home")" ""
done
env -u GREYLIST_HOME -u XDG_DATA_HOME HOME="$work/home" "$installed" lint > /dev/null
check "installed copy: first run makes its contact folder" "$?" 0
check "installed copy: kontakte made" "$(ls -A "$work/home/.local/share/greylist")" "kontakte"
as_nobody=()
[ "$(id -u)" -eq 0 ] && as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
chmod 755 "$work" "$work/inst" "$work/inst/bin"
while IFS='|' read -r name environment message; do
    for command in "build -o $work/none.txt" "lint"; do
        # shellcheck disable=SC2086
        err=$(env -u GREYLIST_HOME -u XDG_DATA_HOME -u HOME $environment \
            "${as_nobody[@]}" "$installed" $command 2>&1 >/dev/null)
        check "$name, ${command%% *}: exit" "$?" 1
        check "$name, ${command%% *}: message" "$err" "Verzeichnis $message."
    done
done <<EOF_HOMES
GREYLIST_HOME misspelt|GREYLIST_HOME=$work/servr|$work/servr/ kann nicht gelesen werden: Datei oder Verzeichnis nicht gefunden
HOME unset||~/.local/share/greylist/kontakte kann nicht gelesen werden: HOME ist nicht gesetzt
HOME /nonexistent|HOME=$work/ro-home/nonexistent|$work/ro-home/nonexistent/.local/share/greylist/kontakte kann nicht gelesen werden: Keine Berechtigung
HOME read-only|HOME=$work/ro-home|$work/ro-home/.local/share/greylist/kontakte kann nicht gelesen werden: Keine Berechtigung
EOF_HOMES
check "missing default folders: nothing written" "$(ls "$work/none.txt" "$work/servr" 2>/dev/null)" ""

# A reader that stops early (| head) ends the help quietly; the real binary's exit statuses of
# wrong import calls. Each row: the call | its exit status | what stderr holds.
closed_stdout() {
    python3 - "$cli" "$@" <<'PY'
import os, subprocess, sys
read_end, write_end = os.pipe()
os.close(read_end)
run = subprocess.run(sys.argv[1:], stdout=write_end, stderr=subprocess.PIPE)
print(run.returncode, run.stderr.decode().strip())
PY
}
check "--help on a closed pipe: quiet, exit 0" "$(closed_stdout --help)" "0 "
check "--version on a closed pipe: quiet, exit 0" "$(closed_stdout --version)" "0 "
check "--help | head: first line" "$("$cli" --help | head -1)" "Aufruf:"
printf 'example.com\n' > "$work/domains.txt"
while IFS='|' read -r name call status; do
    # shellcheck disable=SC2086
    "$cli" import -c "$work/kontakte" $call > /dev/null 2>&1
    check "$name: exit" "$?" "$status"
done <<EOF_CALLS
name leaving the folder|$work/domains.txt --name ../boese|2
no such day|$work/domains.txt --since 2026-13-45|2
German date|$work/domains.txt --since 18.12.2026|2
mbox on a FIFO|$work/odd/pipe.kontakt --from mbox|1
EOF_CALLS
check "name leaving the folder: nothing written" "$(ls "$work/boese.kontakt" 2>/dev/null)" ""

# --quiet: a warning-only run prints nothing on stderr; POSIXLY_CORRECT keeps GNU order.
err=$("$cli" build -q -c "$work/lint" -o - --format postfix 2>&1 >/dev/null)
check "quiet build: exit" "$?" 0
check "quiet build: nothing on stderr" "$err" ""
POSIXLY_CORRECT=1 "$cli" build -c "$work/kontakte" -o "$work/posix.txt" > /dev/null
check "POSIXLY_CORRECT: options after the command" "$?" 0

finish
