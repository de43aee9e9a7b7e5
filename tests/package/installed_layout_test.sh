#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root (never into the machine) and checks the
# installed layout: the programs, the user's data folder and its override, the desktop file,
# the metainfo, the man page, the icon, and the window started from the unpacked tree.
set -u
package=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/check.sh"
source "$here/../support/window.sh"
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$package" "$root"
cli=$root/usr/bin/greylist-cli
export HOME=$work/home
unset XDG_DATA_HOME GREYLIST_HOME
mkdir -p "$HOME"

check "greylist-cli --version" "$("$cli" --version)" "greylist-cli 1.0"

# The first start makes the user's contact folder; lists put there are read.
"$cli" build -o "$work/first.txt" > /dev/null
data=$HOME/.local/share/greylist
check "first start creates an empty contact folder" "$(ls -A "$data/kontakte" 2>&1)" ""
check "first start creates no transfer folder" "$([ -e "$data/transfer" ] && echo yes || echo no)" no
cp "$root/usr/share/greylist/examples/"*.kontakt "$data/kontakte/"
log=$("$cli" build -o "$work/second.txt")
check "build reads the data folder's contact lists" \
    "$(echo "$log" | grep -c "^$data/kontakte/.*\.kontakt$")" 3
mkdir -p "$work/server/kontakte" "$work/server/transfer"
printf 'a@server.example\r\n' > "$work/server/kontakte/s.kontakt"
GREYLIST_HOME=$work/server "$cli" build > /dev/null
check "GREYLIST_HOME overrides the data folder" "$(cat "$work/server/transfer/twexlist.txt")" \
    "$(printf '*@server.example\r')"

desktop=$root/usr/share/applications/de.greylistausnahmen.Greylist.desktop
check "desktop file is valid" "$(desktop-file-validate "$desktop" 2>&1; echo $?)" 0
metainfo=$root/usr/share/metainfo/de.greylistausnahmen.Greylist.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" > "$work/appstream.txt" 2>&1
check "metainfo is valid [$(tr '\n' ' ' < "$work/appstream.txt")]" "$?" 0
icon=$(sed -n 's/^Icon=//p' "$desktop")
check "the icon the desktop file names is installed" \
    "$(ls "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" 2>/dev/null | wc -l)" 1
manual=$(MANWIDTH=100 LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/greylist-cli.1.gz" 2>&1)
check "man page renders" "$?" 0
for option in --contacts --output --format --max-loss --force --check --version; do
    echo "$manual" | grep -q -- "$option"
    check "man page documents $option" "$?" 0
done
check "bash completion is installed" \
    "$(bash -c "source '$root/usr/share/bash-completion/completions/greylist-cli'; complete -p greylist-cli")" \
    "complete -o filenames -F _greylist_cli greylist-cli"

# The window, started from the unpacked tree, uses the data folder: "Ordner anzeigen" hands the
# contact folder to the desktop, here a stand-in for xdg-open that writes down what it got.
mkdir -p "$work/path"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" > "%s/opened"\n' "$work" > "$work/path/xdg-open"
chmod +x "$work/path/xdg-open"
export QT_QPA_PLATFORM=xcb XDG_CURRENT_DESKTOP= DESKTOP_SESSION=
PATH="$work/path:$PATH" "$root/usr/bin/greylist" &
pid=$!
window=$(wait_for_window "Greylist Ausnahmen")
check "the unpacked window starts" "${window:+yes}" yes
if [ -n "$window" ]; then
    # "Ordner anzeigen" lies at 5,330 with 130x25.
    xdotool mousemove --window "$window" 60 342 click 1
    wait_for_file "$work/opened"
    check "the window's contact folder is the data folder" "$(cat "$work/opened" 2>/dev/null)" \
        "file://$data/kontakte"
fi
finish
