#!/usr/bin/env bash
# Takes the screenshots of the README and docs/window.md under Xvfb. The README's main window
# shows a whitelist run of the sample lists of examples/kontakte alone; then, with more lists
# beside them, the page "Protokoll" shows the run's findings, and an editor window its tabs
# wrapping onto two rows. The program folder is /opt/greylist, on a tmpfs in a mount namespace
# of the script's own, so that the status bar shows a path a user would have, not a scratch
# folder, and the machine's /opt is never touched.
# Needs xdotool and ImageMagick's import; unshare makes the namespace without root too.
# usage: xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/screenshots.sh BUILD_DIR
set -euo pipefail
if [ -z "${GREYLIST_SCREENSHOT_NAMESPACE:-}" ]; then
    GREYLIST_SCREENSHOT_NAMESPACE=1 exec unshare --mount --map-root-user bash "$0" "$@"
fi
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath "$here/../docs")
mount -t tmpfs tmpfs /opt
program=/opt/greylist
mkdir -p "$program/kontakte" "$program/transfer"
cp "$build/bin/greylist" "$program/"
cp "$here"/../examples/kontakte/*.kontakt "$program/kontakte/"
wait_for() { for _ in $(seq 1 50); do xdotool search --name "$1" 2>/dev/null | head -1 && return; sleep 0.1; done; }
# Starts the window and clicks "Whitelist erstellen"; sets pid and main.
run_whitelist() {
    "$program/greylist" &
    pid=$!
    main=$(wait_for '^Greylist Ausnahmen$')
    xdotool mousemove --window "$main" 60 77 click 1
    sleep 1
}

run_whitelist
import -window "$main" "$out/main-window.png"
kill "$pid"
wait "$pid" 2>/dev/null || true

for name in partner-nord partner-sued lieferanten-2025 behoerden presse vereine \
            kanzleien aerzte handwerk; do
    printf 'info@%s.example\r\n' "$name" > "$program/kontakte/$name.kontakt"
done
printf '*@ mit-leerzeichen.de\r\n*@@doppel.de\r\nVereinsheim Musterstadt\r\n' \
    > "$program/kontakte/altliste.kontakt"
rm -f "$program/transfer/twexlist.txt"
run_whitelist
xdotool mousemove --window "$main" 180 12 click 1
sleep 0.5
import -window "$main" "$out/main-window-findings.png"
xdotool mousemove --window "$main" 60 47 click 1
editor=$(wait_for '^Alias Listen')
sleep 1
import -window "$editor" "$out/editor-window.png"
kill "$pid"
