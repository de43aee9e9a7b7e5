#!/usr/bin/env bash
# The real greylist-cli against every fault an unattended run can meet. Each row checks the
# exit status, the German message, the previous whitelist byte for byte and that no temporary
# file is left. Devices are made with mknod in the scratch folder; a full disk is a small tmpfs
# where one can be mounted, else a file size limit.
set -u
cli=$1
signal_in_fsync=$2
slow_write=$3
malloc_fails_when_writing=$4
work=$(mktemp -d)
mounted=no
cleanup() {
    [ "$mounted" = yes ] && umount "$work/small"
    chmod -R u+rwx "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/check.sh"
source "$(dirname "$0")/../support/slow_writes.sh"
is_root() { [ "$(id -u)" -eq 0 ]; }
# Rows that need root say so when they are left out.
root_rows() {
    is_root && return 0
    echo "SKIP: $1: needs root"
    return 1
}

mkdir -p "$work/kontakte"
for i in $(seq 1 1000); do printf 'user@domain%d.example\r\n' "$i"; done > "$work/kontakte/a.kontakt"
previous=$(printf '*@old.example\r\n')
temps() { find "$1" -maxdepth 1 -name '.*.tmp*' | wc -l; }
# A background job of a script starts with SIGINT ignored; this gives it back its default.
# It replaces the shell it runs in: call it in a subshell or as a background job.
with_default_signals() {
    exec python3 -c 'import os, signal, sys
for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(number, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])' "$@"
}

# Waits (at most 10 s) until process pid is greylist-cli asleep in open(2) (open is 2, openat
# 257 on x86_64), as it is on a FIFO that nobody reads; prints "blocked in open" then.
wait_in_open() {
    local pid=$1 call state
    for _ in $(seq 200); do
        read -r call _ < "/proc/$pid/syscall" 2> /dev/null || call=
        state=$(sed -n 's/^State:\t\(.\).*/\1/p' "/proc/$pid/status" 2> /dev/null)
        if [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$cli")" ] && [ "$state" = S ] &&
            { [ "$call" = 2 ] || [ "$call" = 257 ]; }; then
            echo "blocked in open"
            return
        fi
        sleep 0.05
    done
    echo "not blocked in open"
}

# Runs greylist-cli build into target; sets status and err.
build() {
    local target=$1; shift
    err=$("$cli" build -c "$work/kontakte" -o "$target" --force "$@" 2>&1 >/dev/null)
    status=$?
}

## Targets that are not regular files
if root_rows "a character device as target"; then
    mknod "$work/null" c 1 3
    build "$work/null"
    check "device: exit" "$status" 0
    check "device: still a character device" "$(stat -c %F "$work/null")" "character special file"
fi
ln -s /proc/self/fd/1 "$work/stdout-link"
lines=$("$cli" build -c "$work/kontakte" -o "$work/stdout-link" 2>/dev/null | grep -c '^\*@')
check "stdout through a link: the whitelist arrives as a stream" "$lines" 1000
python3 -c 'import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])' "$work/sock"
build "$work/sock"
check "socket: exit" "$status" 1
check "socket: message" "$err" "Datei $work/sock kann nicht erstellt werden."
check "socket: still a socket" "$(stat -c %F "$work/sock")" "socket"
ln -s loop-b "$work/loop-a"; ln -s loop-a "$work/loop-b"
build "$work/loop-a"
check "symlink loop: exit" "$status" 1
check "symlink loop: message" "$err" "Datei $work/loop-a kann nicht erstellt werden."
check "symlink loop: links stay" "$(readlink "$work/loop-a") $(readlink "$work/loop-b")" "loop-b loop-a"
check "no temporary file beside the odd targets" "$(temps "$work")" 0
mkfifo "$work/nobody-reads"
with_default_signals "$cli" build -c "$work/kontakte" -o "$work/nobody-reads" > /dev/null 2>&1 &
pid=$!
check "a FIFO nobody reads: the run waits in open" "$(wait_in_open "$pid")" "blocked in open"
kill -INT "$pid"
timeout 5 tail --pid="$pid" -f /dev/null
check "a FIFO nobody reads: Ctrl+C still ends the run" "$(kill -0 "$pid" 2>/dev/null && echo running || echo ended)" ended
check "a FIFO nobody reads stays a FIFO" "$(stat -c %F "$work/nobody-reads")" "fifo"
kill -KILL "$pid" 2>/dev/null

## A full disk, and a file size limit (SIGXFSZ must not kill the program)
mkdir "$work/small"
if root_rows "a full disk (a file size limit stands in)" && mount -t tmpfs -o size=64k tmpfs "$work/small" 2>/dev/null; then
    mounted=yes
    head -c 57344 /dev/zero > "$work/small/filler"
    full_disk=(true)
    full_disk_cause="Auf dem Gerät ist kein Speicherplatz mehr verfügbar"
else
    full_disk=(ulimit -f 8)
    full_disk_cause="Datei zu groß"
fi
printf '%s' "$previous" > "$work/small/twexlist.txt"
err=$( ("${full_disk[@]}"; "$cli" build -c "$work/kontakte" -o "$work/small/twexlist.txt" --force \
    2>&1 >/dev/null) ); status=$?
check "full disk: exit" "$status" 1
check "full disk: message" "$err" "Stream-Schreibfehler: $full_disk_cause."
check "full disk: previous whitelist whole" "$(cat "$work/small/twexlist.txt")" "$previous"
check "full disk: no temporary file" "$(temps "$work/small")" 0

ln "$work/small/twexlist.txt" "$work/small/second-name.txt"
err=$( ("${full_disk[@]}"; "$cli" build -c "$work/kontakte" -o "$work/small/twexlist.txt" --force \
    2>&1 >/dev/null) ); status=$?
check "full disk in place: exit" "$status" 1
check "full disk in place: message" "$err" "Stream-Schreibfehler: $full_disk_cause."
check "full disk in place: previous bytes put back" "$(cat "$work/small/second-name.txt")" "$previous"

printf '%s' "$previous" > "$work/limited.txt"
err=$( (ulimit -f 4; "$cli" build -c "$work/kontakte" -o "$work/limited.txt" --force 2>&1 >/dev/null) )
status=$?
check "file size limit: exit (not killed)" "$status" 1
check "file size limit: message" "$err" "Stream-Schreibfehler: Datei zu groß."
check "file size limit: previous whole" "$(cat "$work/limited.txt")" "$previous"

## Owner and group of the previous file
if root_rows "owner and group of the previous file"; then
    printf '%s' "$previous" > "$work/owned.txt"
    chown 65534:65534 "$work/owned.txt"; chmod 640 "$work/owned.txt"
    build "$work/owned.txt"
    check "owner kept: exit" "$status" 0
    check "owner kept: owner, group, mode" "$(stat -c '%u:%g %a' "$work/owned.txt")" "65534:65534 640"
fi

## Temporary files of a writer that was killed outright, and signals during a write
# Our temporary files end in 16 random hexadecimal digits; whether their writer lives is told by
# its lock alone, whatever process namespace it ran in.
our_temp() { printf '%s/.%s.tmp%s' "$1" "$2" "$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"; }
mkdir "$work/signals"
touch "$(our_temp "$work/signals" twexlist.txt)"
build "$work/signals/twexlist.txt"
check "stale temporary file removed by the next write" "$(temps "$work/signals")" 0
mkdir "$work/many"
for i in $(seq 1 40); do
    seq 1 10000 | sed "s/.*/u@d$i-&.example/" > "$work/many/$i.kontakt"
done
# The signal arrives while the temporary file is synced: the write ends first, then the signal
# ends the program. (Not under AddressSanitizer, whose runtime must be loaded first.)
if ! ldd "$cli" | grep -q libasan; then
    for signal in TERM INT HUP; do
        number=$(kill -l "$signal")
        (GREYLIST_TEST_SIGNAL=$number LD_PRELOAD=$signal_in_fsync with_default_signals "$cli" \
            build -c "$work/kontakte" -o "$work/signals/$signal.txt" > /dev/null 2>&1)
        check "SIG$signal in the middle of a write: ended by it" "$?" "$((128 + number))"
        check "SIG$signal in the middle of a write: the file is whole" \
            "$(grep -c '^\*@' "$work/signals/$signal.txt" 2>/dev/null)" 1000
    done
    check "SIGTERM, SIGINT, SIGHUP in the middle of a write leave no temporary file" \
        "$(temps "$work/signals")" 0
fi
## Out of memory (not under AddressSanitizer, which reserves address space of its own)
if ! ldd "$cli" | grep -q libasan; then
    printf '%s' "$previous" > "$work/oom.txt"
    err=$( (ulimit -v 60000; "$cli" build -c "$work/many" -o "$work/oom.txt" --force 2>&1 >/dev/null) )
    status=$?
    check "out of memory: exit" "$status" 1
    check "out of memory: message" "$(echo "$err" | tail -1)" "Zu wenig Arbeitsspeicher."
    check "out of memory: previous whole" "$(cat "$work/oom.txt")" "$previous"
fi

## Two writers at once, memory that runs out as the write begins (a write killed outright: the
## leftover test).
# Targets with a second name are written in place; the others through a temporary file.
# (Not under AddressSanitizer, whose runtime must be loaded first.)
"$cli" build -c "$work/many" -o - > "$work/many.expected" 2>/dev/null
"$cli" build -c "$work/kontakte" -o - > "$work/kontakte.expected" 2>/dev/null
printf '%s' "$previous" > "$work/previous"
leftovers() { find "$1" -maxdepth 1 -name '.*.tmp*' -o -maxdepth 1 -name '.*.bak*' | wc -l; }
same() { cmp -s "$1" "$2" && echo same || echo differs; }
# Starts a slow build of folder into target in the background (slow_writes.sh).
start_slow() {
    start_slow_writer "$work/events" "$2" "$cli" build -c "$1" -o "$2" --force
}
if ! ldd "$cli" | grep -q libasan; then
    mkdir "$work/two"
    printf '%s' "$previous" > "$work/two/twexlist.txt"
    ln "$work/two/twexlist.txt" "$work/two/second-name.txt"
    start_slow "$work/many" "$work/two/twexlist.txt"
    first=$pid
    wait_for_write
    check "two writers in place: the first one is inside its write when the second starts" \
        "$event" writing
    start_slow "$work/kontakte" "$work/two/twexlist.txt"
    wait "$first"; first_status=$?
    wait "$pid"; second_status=$?
    check "two writers in place: both succeed" "$first_status $second_status" "0 0"
    check "two writers in place: the second one's whitelist whole" \
        "$(same "$work/two/second-name.txt" "$work/kontakte.expected")" same
    exec 7>&-

    for how in "in place" "through a temporary file"; do
        mkdir "$work/oom"
        printf '%s' "$previous" > "$work/oom/twexlist.txt"
        [ "$how" = "in place" ] && ln "$work/oom/twexlist.txt" "$work/oom/second-name.txt"
        err=$(LD_PRELOAD=$malloc_fails_when_writing "$cli" build -c "$work/many" \
            -o "$work/oom/twexlist.txt" --force 2>&1 >/dev/null); status=$?
        if [ "$status" -eq 0 ]; then
            outcome=$(same "$work/oom/twexlist.txt" "$work/many.expected")
        else
            whole=$(same "$work/oom/twexlist.txt" "$work/previous")
            outcome="$status $(echo "$err" | tail -1) $whole"
        fi
        check "out of memory as the write begins $how: old or new, whole" "$outcome" \
            "$([ "$status" -eq 0 ] && echo same || echo "1 Zu wenig Arbeitsspeicher. same")"
        check "out of memory as the write begins $how: nothing left beside it" \
            "$(leftovers "$work/oom")" 0
        rm -rf "$work/oom"
    done
fi

## Temporary files of killed writers go with every run that reaches the whitelist
mkdir "$work/stale" "$work/few"
printf 'user@domain1.example\r\n' > "$work/few/a.kontakt"
"$cli" build -c "$work/kontakte" -o "$work/stale/twexlist.txt" > /dev/null 2>&1
for run in "unchanged" "refused"; do
    touch "$(our_temp "$work/stale" twexlist.txt)"
    case $run in
        unchanged) "$cli" build -c "$work/kontakte" -o "$work/stale/twexlist.txt" ;;
        refused) "$cli" build -c "$work/few" -o "$work/stale/twexlist.txt" ;;
    esac > /dev/null 2>&1
    check "stale temporary file removed by a run that is $run" "$(temps "$work/stale")" 0
done
stale=$(our_temp "$work/stale" twexlist.txt)
touch "$stale"
err=$("$cli" build --check -c "$work/many" -o "$work/stale/twexlist.txt" 2>&1 >/dev/null)
check "--check writes nothing: the stale temporary file stays" "$(temps "$work/stale")" 1
check "--check says what a run would do with it" "$(echo "$err" | grep -c "$stale, .* würde entfernt")" 1
rm -f "$stale"
# A live writer in another pid namespace: its pid means nothing here, its lock does.
live=$(our_temp "$work/stale" twexlist.txt)
touch "$live"
flock "$live" sleep 30 &
holder=$!
for _ in $(seq 1 100); do
    flock -n "$live" true || break; sleep 0.02
done
"$cli" build -c "$work/few" -o "$work/stale/twexlist.txt" --force > /dev/null 2>&1
check "a live writer's temporary file stays, whatever its pid" "$(temps "$work/stale")" 1
kill "$holder"; wait "$holder" 2>/dev/null

## A link at the target that someone who may write its folder could have planted
if root_rows "another user's link in a sticky folder"; then
    mkdir -m 1777 "$work/shared"
    printf '%s' "$previous" > "$work/protected.txt"
    ln -s "$work/protected.txt" "$work/shared/twexlist.txt"
    chown -h 65534:65534 "$work/shared/twexlist.txt"
    build "$work/shared/twexlist.txt"
    check "another user's link in a sticky folder: exit" "$status" 1
    check "another user's link in a sticky folder: message" "$err" \
        "Datei $work/shared/twexlist.txt kann nicht erstellt werden: die Verknüpfung $work/shared/twexlist.txt gehört nobody, und in ihr Verzeichnis dürfen auch andere schreiben."
    check "another user's link in a sticky folder: its file untouched" \
        "$(cat "$work/protected.txt")" "$previous"
fi

## Contact folders that exist but cannot be read
printf '%s' "$previous" > "$work/kept.txt"
touch "$work/a-file"
mkdir -p "$work/deep"; ln -s folder-loop "$work/folder-loop"
long="$work/$(head -c 300 /dev/zero | tr '\0' x)"
while IFS='|' read -r folder cause; do
    err=$("$cli" build -c "$folder" -o "$work/kept.txt" --force 2>&1 >/dev/null); status=$?
    check "unreadable folder ${folder: -10}: exit" "$status" 1
    check "unreadable folder ${folder: -10}: message" "$err" \
        "Verzeichnis $folder kann nicht gelesen werden: $cause."
done <<EOF_FOLDERS
$work/a-file|Ist kein Verzeichnis
$work/folder-loop|Zu viele Ebenen aus symbolischen Verknüpfungen
$long|Der Dateiname ist zu lang
$work/fehlt|Datei oder Verzeichnis nicht gefunden
EOF_FOLDERS
if root_rows "a folder without permission"; then
    mkdir "$work/closed"; chmod 700 "$work/closed"; chmod 755 "$work"; chmod 666 "$work/kept.txt"
    err=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$cli" build -c "$work/closed" \
        -o "$work/kept.txt" --force 2>&1 >/dev/null); status=$?
    check "folder without permission: exit" "$status" 1
    check "folder without permission: message" "$err" \
        "Verzeichnis $work/closed kann nicht gelesen werden: Keine Berechtigung."
fi
check "unreadable folders: previous whitelist whole" "$(cat "$work/kept.txt")" "$previous"

## A log that cannot be written never stops the whitelist
piped=$(python3 - "$cli" "$work" <<'PY'
import os, subprocess, sys
cli, work = sys.argv[1], sys.argv[2]
read_end, write_end = os.pipe()
os.close(read_end)
run = subprocess.run([cli, "build", "-c", work + "/kontakte", "-o", work + "/piped.txt"],
                     stdout=write_end, stderr=subprocess.PIPE)
print(run.returncode, run.stderr.decode().strip())
PY
)
check "closed stdout: exit 1 and a message at the end" "$piped" "1 Die Ausgabe konnte nicht vollständig geschrieben werden."
check "closed stdout: whitelist written" "$(grep -c '^\*@' "$work/piped.txt")" 1000
if root_rows "the log on a full device"; then
    mknod "$work/full" c 1 7
    "$cli" build -c "$work/kontakte" -o "$work/full-log.txt" > "$work/full" 2>/dev/null
    check "log on a full device: exit" "$?" 1
    check "log on a full device: whitelist written" "$(grep -c '^\*@' "$work/full-log.txt")" 1000
fi

finish
