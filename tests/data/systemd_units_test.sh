#!/usr/bin/env bash
# Checks the example systemd units: systemd-analyze verify finds nothing to say about them in a
# scratch root (with the system's own units and stand-ins for the programs they start), the
# three units name the same table, a failed build (a refusal is exit 3) starts the shipped
# message unit, which states the build's real exit status, and the build service's command line, pointed into a scratch folder, runs the
# real greylist-cli.
set -u
units=$(realpath "$1")
cli=$(realpath "$2")
if ! command -v systemd-analyze > /dev/null; then
    echo "systemd-analyze is not installed"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

root=$work/root
mkdir -p "$root/etc/systemd/system" "$root/usr/lib/systemd" "$root/usr/bin" "$root/usr/sbin"
cp -a /usr/lib/systemd/system "$root/usr/lib/systemd/"
cp "$units"/* "$root/etc/systemd/system/"
mkdir -p "$root/bin"
for program in usr/bin/greylist-cli usr/sbin/postmap usr/bin/logger bin/sh; do
    printf '#!/bin/sh\n' > "$root/$program"
    chmod 755 "$root/$program"
done
for unit in "$units"/*; do
    name=$(basename "$unit")
    output=$(systemd-analyze verify --man=no --root="$root" "$root/etc/systemd/system/$name" 2>&1)
    check "systemd-analyze verify $name" "$?:$output" "0:"
done

value_of() { sed -n "s/^$2=//p" "$units/$1"; }
build=$(value_of greylist-ausnahmen.service ExecStart)
table=$(echo "$build" | sed -n 's/.* -o \([^ ]*\).*/\1/p')
check "the path unit watches the built table" \
    "$(value_of greylist-ausnahmen-postmap.path PathChanged)" "$table"
check "postmap compiles the built table" \
    "$(value_of greylist-ausnahmen-postmap.service ExecStart)" "/usr/sbin/postmap $table"
check "the build service may write the table's folder" \
    "$(value_of greylist-ausnahmen.service ReadWritePaths)" "$(dirname "$table")"
# A refusal (exit 3) must reach the admin: it fails the unit, and the failure starts a message.
failure_unit=$(value_of greylist-ausnahmen.service OnFailure)
check "a failed build starts a unit that is shipped" \
    "$([ -n "$failure_unit" ] && [ -f "$units/$failure_unit" ] && echo yes)" yes
check "exit 3 is not counted as success" \
    "$(value_of greylist-ausnahmen.service SuccessExitStatus)" ""
check "the build service says how to run it as another user" \
    "$(grep -c '^#User=' "$units/greylist-ausnahmen.service")" 1

# The message states the build's real exit status, as OnFailure= hands it over. The command line
# is read as systemd reads it (continued lines joined, "$$" a "$"), with logger printing its line.
message=$(sed -e ':a' -e '/\\$/{N;s/\\\n//;ba}' "$units/$failure_unit" | sed -n 's/^ExecStart=//p')
message=${message//'$$'/'$'}
printf '#!/bin/sh\nfor last; do :; done\necho "$last"\n' > "$work/logger"
chmod 755 "$work/logger"
message=${message//\/usr\/bin\/logger/$work/logger}
while IFS='|' read -r code status result expected; do
    said=$(MONITOR_EXIT_CODE=$code MONITOR_EXIT_STATUS=$status MONITOR_SERVICE_RESULT=$result \
        bash -c "$message")
    check "failure message, $code $status" "$said" \
        "greylist-ausnahmen.service ist fehlgeschlagen ($expected); siehe journalctl -u greylist-ausnahmen"
done <<'EOF_STATUS'
exited|1|exit-code|Exit-Status 1: ein Datei- oder Systemfehler
exited|3|exit-code|Exit-Status 3: von der Schutzregel abgelehnt, die Tabelle bleibt
exited|2|exit-code|Exit-Status 2
killed|TERM|timeout|timeout: killed TERM
EOF_STATUS

mkdir -p "$work/kontakte" "$work/postfix"
printf 'info@example.com\r\n' > "$work/kontakte/a.kontakt"
contacts=$(echo "$build" | sed -n 's/.* -c \([^ ]*\).*/\1/p')
command_line=${build//"$contacts"/$work/kontakte}
command_line=${command_line//"$table"/$work/postfix/table}
require_paths_within "$command_line" "$work" /usr/bin/greylist-cli
read -r -a words <<< "$command_line"
"$cli" "${words[@]:1}" > "$work/log" 2>&1
check "the build service's command runs [$(cat "$work/log")]" "$?" 0
check "it writes the Postfix table" "$(cat "$work/postfix/table" 2>&1)" "example.com OK"
finish
