#!/usr/bin/env bash
# Unpacks the two Debian packages into scratch roots (never into the machine) and checks them:
# greylist-cli alone, with nothing of Qt, X or GL among its dependencies or its program's
# libraries, carries the CLI, its man page, bash completion, the README with the documents on the
# mail filters and on importing, the sample lists and the example systemd units; greylist carries
# the window, its desktop files and the document on the window, and depends on greylist-cli.
# Unpacked together they are checked as an installation: the user's data folder and its
# override, the desktop file, the metainfo, the man pages, the icon, and the window.
# usage: installed_layout_test.sh GREYLIST_CLI_DEB GREYLIST_DEB
set -u
cli_package=$1
gui_package=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/check.sh"
source "$here/../support/window.sh"
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# Qt, X, GL, Mesa, fonts, sound: none of that belongs on a server.
desktop_libraries='qt|x11|libx|xcb|gl|egl|mesa|drm|wayland|fontconfig|freetype|harfbuzz|pulse'
dependencies=$(dpkg-deb -f "$cli_package" Depends)
check "greylist-cli depends on no desktop library [$dependencies]" \
    "$(echo "$dependencies" | tr ',' '\n' | grep -ciE "$desktop_libraries")" 0
# The README's package table names every library package greylist-cli depends on.
readme_row=$(grep '^| `greylist-cli` |' "$here/../../README.md")
for package in $(echo "$dependencies" | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' |
    grep -vxE 'libc6|libstdc\+\+6|libgcc-s1'); do
    check "the README names greylist-cli's dependency $package" \
        "$(grep -cF "\`$package\`" <<< "$readme_row")" 1
done
cli_root=$work/cli-root
dpkg-deb -x "$cli_package" "$cli_root"
check "greylist-cli's program loads no desktop library" \
    "$(ldd "$cli_root/usr/bin/greylist-cli" | grep -ciE "$desktop_libraries")" 0
for file in usr/bin/greylist-cli usr/share/man/man1/greylist-cli.1.gz \
            usr/share/bash-completion/completions/greylist-cli \
            usr/share/doc/greylist-cli/copyright usr/share/doc/greylist-cli/changelog.gz \
            usr/share/doc/greylist-cli/README.md.gz usr/share/doc/greylist-cli/mail-filters.md.gz \
            usr/share/doc/greylist-cli/import.md.gz usr/share/greylist/examples/kunden.kontakt \
            usr/share/greylist/shared-mail-providers \
            usr/share/doc/greylist-cli/examples/systemd/greylist-ausnahmen.service \
            usr/share/doc/greylist-cli/examples/systemd/greylist-ausnahmen.timer \
            usr/share/doc/greylist-cli/examples/systemd/greylist-ausnahmen-postmap.path \
            usr/share/doc/greylist-cli/examples/systemd/greylist-ausnahmen-postmap.service \
            usr/share/doc/greylist-cli/examples/systemd/greylist-ausnahmen-meldung.service; do
    check "greylist-cli ships /$file" "$([ -f "$cli_root/$file" ] && echo yes)" yes
done
check "greylist-cli ships nothing of the window" \
    "$(find "$cli_root" -name greylist -type f -o -name '*.desktop' -o -name '*.svg' | wc -l)" 0

check "greylist depends on greylist-cli of its own version" \
    "$(dpkg-deb -f "$gui_package" Depends | tr ',' '\n' | grep -c "^ *greylist-cli (= $(dpkg-deb -f "$gui_package" Version))$")" 1
# A Recommends of Qt's is not enough: without them the file dialogs speak English.
check "greylist depends on Qt's German texts" \
    "$(dpkg-deb -f "$gui_package" Depends | tr ',' '\n' | grep -c '^ *qt6-translations-l10n$')" 1
check "greylist leaves the command-line files to greylist-cli" \
    "$(dpkg-deb -c "$gui_package" | grep -cE 'greylist-cli|/share/greylist/')" 0

root=$work/root
dpkg-deb -x "$cli_package" "$root"
dpkg-deb -x "$gui_package" "$root"
check "greylist ships the document on the window" \
    "$([ -f "$root/usr/share/doc/greylist/window.md.gz" ] && echo yes)" yes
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
help=$("$cli" --help)
for page in greylist-cli greylist; do
    file=$root/usr/share/man/man1/$page.1.gz
    warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" 2>&1 > /dev/null)
    check "man page $page renders without warnings" "$warnings" ""
    manual=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$file" 2>/dev/null)
    for section in NAME ÜBERSICHT BESCHREIBUNG UMGEBUNG DATEIEN "SIEHE AUCH"; do
        check "man page $page has $section" "$(echo "$manual" | grep -c "^$section\$")" 1
    done
    check "man page $page hyphenates no word" "$(echo "$manual" | grep -c '[[:alpha:]]‐$')" 0
done
manual=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/greylist-cli.1.gz")
for section in OPTIONEN EXIT-STATUS BEISPIELE; do
    check "man page greylist-cli has $section" "$(echo "$manual" | grep -c "^$section\$")" 1
done
# Every option --help names is in the man page, so the two cannot drift apart.
for option in $(echo "$help" | grep -oE -- '--[a-z][a-z-]+' | sort -u) -q; do
    echo "$manual" | grep -q -- "$option"
    check "man page documents $option" "$?" 0
done
see_also=$(echo "$manual" | sed -n '/^SIEHE AUCH$/,$p')
for reference in 'postmap(1)' 'access(5)' 'greylist(1)'; do
    check "man page greylist-cli refers to $reference" "$(echo "$see_also" | grep -cF "$reference")" 1
done
check "bash completion is installed" \
    "$(bash -c "source '$root/usr/share/bash-completion/completions/greylist-cli'; complete -p greylist-cli")" \
    "complete -F _greylist_cli greylist-cli"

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
