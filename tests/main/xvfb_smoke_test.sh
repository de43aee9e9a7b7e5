#!/usr/bin/env bash
# Starts the real program under Xvfb in a fresh program folder, checks its window, clicks
# "Whitelist erstellen", then goes once round every control with Tab and presses Space: the
# focus is back on "Whitelist erstellen", so the whitelist is written again. Then the loss
# question, answered by key on a bare X server (no window manager gives the activation back):
# the run still answers the mouse and the keyboard after it, again and again (a click after
# Return too).
set -u
program=$1
work=$(mktemp -d)
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/kontakte" "$work/transfer"
cp "$program" "$work/greylist"
printf 'Info@Example.COM\r\n' > "$work/kontakte/a.kontakt"
source "$(dirname "$0")/../support/check.sh"
source "$(dirname "$0")/../support/window.sh"

export QT_QPA_PLATFORM=xcb
"$work/greylist" &
pid=$!
window=$(wait_for_window "Greylist Ausnahmen")
check "window found" "${window:+yes}" yes
if [ -n "$window" ]; then
    check "client size" "$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')" 642x416
    # "Whitelist erstellen" lies at 10,65 with 130x25.
    xdotool mousemove --window "$window" 60 77 click 1
    wait_for_file "$work/transfer/twexlist.txt"
    check "whitelist written" "$(cat "$work/transfer/twexlist.txt" 2>/dev/null)" "$(printf '*@example.com\r')"
    rm -f "$work/transfer/twexlist.txt"
    # Six buttons, the tab strip and the text box of the shown page: eight stops.
    xdotool key --window "$window" --delay 50 Tab Tab Tab Tab Tab Tab Tab Tab space
    wait_for_file "$work/transfer/twexlist.txt"
    check "Tab cycles back to Whitelist erstellen" "$(cat "$work/transfer/twexlist.txt" 2>/dev/null)" \
        "$(printf '*@example.com\r')"

    old=$(printf '*@a.de\r\n*@b.de\r\n*@c.de\r\n*@d.de\r')
    echo "$old" > "$work/transfer/twexlist.txt"
    question="Tarnwick - Whitelist generieren"
    # start (how the run is started) | answer (the key that answers the question)
    while IFS='|' read -r start answer; do
        eval "$start"
        check "$start: the question is asked" "$(wait_for_window "$question" | grep -c .)" 1
        xdotool key "$answer"
        for _ in $(seq 1 50); do
            [ -z "$(xdotool search --name "^$question\$" 2>/dev/null)" ] && break
            sleep 0.1
        done
        check "$start, $answer: the question is gone" "$(xdotool search --name "^$question\$" | grep -c .)" 0
    done << 'ROWS'
xdotool mousemove --window "$window" 60 77 click 1|Return
xdotool key space|Escape
xdotool mousemove --window "$window" 60 77 click 1|Escape
xdotool key space|Return
xdotool mousemove --window "$window" 60 77 click 1|Return
ROWS
    check "Nein kept the whitelist" "$(cat "$work/transfer/twexlist.txt")" "$old"

    # Another process holds a shared lock on the whitelist: the run waits, the window goes on,
    # and SIGTERM ends the program (the wait cancelled, nothing written) with the signal's status.
    printf 'x@a.de\r\nx@b.de\r\nx@c.de\r\nx@d.de\r\nx@e.de\r\n' > "$work/kontakte/a.kontakt"
    # One process holds the lock, so that killing it lets go.
    (flock -s 9 && exec sleep 60) 9< "$work/transfer/twexlist.txt" > /dev/null 2>&1 &
    holder=$!
    sleep 0.3
    xdotool mousemove --window "$window" 60 77 click 1
    sleep 1.5
    check "the window answers while the run waits" \
        "$(xdotool search --name '^Greylist Ausnahmen$' getwindowname 2>/dev/null)" "Greylist Ausnahmen"
    kill -TERM "$pid"
    for _ in $(seq 1 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    wait "$pid" 2> /dev/null
    check "SIGTERM ends the waiting program" "$?" 143
    pid=
    kill "$holder"
    check "nothing was written" "$(cat "$work/transfer/twexlist.txt")" "$old"
fi
finish
