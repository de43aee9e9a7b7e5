#!/usr/bin/env bash
# Takes the screenshots of the README and docs/window.md under Xvfb: the main window after a
# whitelist run of the sample lists (the page "Whitelist", then the page "Protokoll" with the
# run's findings), and an editor window whose tabs wrap onto two rows.
# usage: xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/screenshots.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
out=$(realpath "$(dirname "$0")/../docs")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/kontakte" "$work/transfer"
cp "$build/bin/greylist" "$work/"
cp "$(dirname "$0")"/../examples/kontakte/*.kontakt "$work/kontakte/"
for name in partner-nord partner-sued lieferanten-2025 behoerden presse vereine \
            kanzleien aerzte handwerk; do
    printf 'info@%s.example\r\n' "$name" > "$work/kontakte/$name.kontakt"
done
printf '*@ mit-leerzeichen.de\r\n*@@doppel.de\r\nVereinsheim Musterstadt\r\n' \
    > "$work/kontakte/altliste.kontakt"
wait_for() { for _ in $(seq 1 50); do xdotool search --name "$1" 2>/dev/null | head -1 && return; sleep 0.1; done; }

"$work/greylist" &
pid=$!
main=$(wait_for '^Greylist Ausnahmen$')
xdotool mousemove --window "$main" 60 77 click 1
sleep 1
import -window "$main" "$out/main-window.png"
xdotool mousemove --window "$main" 180 12 click 1
sleep 0.5
import -window "$main" "$out/main-window-findings.png"
xdotool mousemove --window "$main" 60 47 click 1
editor=$(wait_for '^Alias Listen')
sleep 1
import -window "$editor" "$out/editor-window.png"
kill "$pid"
