#!/usr/bin/env bash
# The real program (offscreen) takes SIGINT, SIGTERM and SIGHUP in its event loop: they are
# blocked in every one of its threads, and each still ends it as the signal would. A signal the
# caller ignores (nohup) stays ignored.
set -u
program=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/kontakte" "$work/transfer"
cp "$program" "$work/greylist"
source "$(dirname "$0")/../support/check.sh"
export QT_QPA_PLATFORM=offscreen

# Starts the program with the ending signals at their default, or with those named ignored.
start() {
    python3 -c 'import os, signal, sys
for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(number, signal.SIG_DFL)
for name in sys.argv[2:]:
    signal.signal(getattr(signal, name), signal.SIG_IGN)
os.execv(sys.argv[1], sys.argv[1:2])' "$work/greylist" "$@" 2> /dev/null &
    pid=$!
}

# Waits (at most 10 s) until the main thread sits in the event loop's poll (poll is 7, ppoll
# 271 on x86_64) and prints "ready".
wait_for_event_loop() {
    local call
    for _ in $(seq 200); do
        read -r call _ < "/proc/$pid/syscall" 2> /dev/null || call=
        if [ "$(readlink "/proc/$pid/exe")" = "$work/greylist" ] &&
            { [ "$call" = 7 ] || [ "$call" = 271 ]; }; then
            echo ready
            return
        fi
        sleep 0.05
    done
    echo "not ready"
}

# Prints "blocked" when every thread blocks the signals of mask (hex, as /proc shows it).
all_threads_block() {
    local mask=$((16#$1)) blocked verdict=blocked
    for status in /proc/"$pid"/task/*/status; do
        blocked=$((16#$(sed -n 's/^SigBlk:\t//p' "$status")))
        [ $((blocked & mask)) -eq "$mask" ] || verdict="not blocked"
    done
    echo "$verdict"
}


# signal | ignored by the caller | mask of the signals taken | exit status
while IFS='|' read -r signal ignored mask status; do
    start $ignored
    check "$signal: event loop running" "$(wait_for_event_loop)" ready
    check "$signal: blocked in every thread" "$(all_threads_block "$mask")" blocked
    kill -"$signal" "$pid"
    [ -n "$ignored" ] && kill -TERM "$pid"
    wait "$pid" 2> /dev/null
    check "$signal (ignored: ${ignored:-none}): exit status" "$?" "$status"
    pid=
done << 'ROWS'
TERM||4003|143
INT||4003|130
HUP||4003|129
HUP|SIGHUP|4002|143
ROWS
finish
