#!/usr/bin/env bash
# greylist-cli import URL end to end: address books on Radicale (python3 -m radicale, with a
# login) and Xandikos (without one), each run as our own process on 127.0.0.1 from a scratch
# folder and stopped by PID, a web server that answers HTML and one whose book has moved behind a
# login (moved_book.py). The fixture book
# (fixture/adressbuch: vCard 3.0 and 4.0, grouped addresses, a group card, a card without an
# address) becomes a contact list whose whitelist run gives its domains; an unchanged book
# writes nothing, a lost card is gone, a server that is down, a wrong password or an HTML answer
# keep the list byte for byte with exit 1 (the password in no output), and a book that lost
# most of its addresses is refused with exit 3 unless forced. The refresh of docs/import.md runs
# as cron runs it, and its systemd drop-in as systemd does.
# usage: carddav_e2e_test.sh GREYLIST_CLI
set -u
source "$(dirname "$0")/e2e_common.sh"
cli=$(realpath "$1")
fixture=$here/fixture/adressbuch
# Radicale comes as a module of Debian's Python, whatever python3 comes first on the PATH.
debian_python=/usr/bin/python3
"$debian_python" -c 'import radicale' 2> /dev/null || skip "python3-radicale is not installed"
require_tools xandikos curl

make_work_folder
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        stop_pid "$pid"
    done
    rm -rf "$work"
}
trap cleanup EXIT

lock_ports
take_port radicale_port
take_port xandikos_port
take_port html_port
take_port closed_port
take_port moved_port

mkdir -p "$work/radicale" "$work/xandikos" "$work/html" "$work/kontakte"
password=Sehr-geheim-4711
printf 'anna:%s\n' "$password" > "$work/radicale/users"
cat > "$work/radicale/config" <<EOF
[server]
hosts = 127.0.0.1:$radicale_port
[auth]
type = htpasswd
htpasswd_filename = $work/radicale/users
htpasswd_encryption = plain
[storage]
filesystem_folder = $work/radicale/collections
[rights]
type = owner_only
[logging]
level = warning
EOF
"$debian_python" -m radicale --config "$work/radicale/config" > "$work/radicale.log" 2>&1 &
pids+=($!)
xandikos --defaults -d "$work/xandikos" -l 127.0.0.1 -p "$xandikos_port" > "$work/xandikos.log" 2>&1 &
pids+=($!)
echo '<html><body>Anmeldung</body></html>' > "$work/html/index.html"
(cd "$work/html" && exec "$debian_python" -m http.server --bind 127.0.0.1 "$html_port") \
    > "$work/html.log" 2>&1 &
pids+=($!)
cat "$fixture"/*.vcf > "$work/moved.vcf"
"$debian_python" "$here/moved_book.py" "$moved_port" "anna:Netrc-S3cret@x" "$work/moved.vcf" \
    > "$work/moved.log" 2>&1 &
pids+=($!)
for port in "$radicale_port" "$xandikos_port" "$html_port" "$moved_port"; do
    wait_listening "$port" 100 || skip "a server did not start: $(tail -3 "$work"/*.log)"
done
release_ports

radicale_book=http://127.0.0.1:$radicale_port/anna/kunden/
xandikos_book=http://127.0.0.1:$xandikos_port/user/contacts/addressbook/
login=(--user "anna:$password")
curl -sf "${login[@]}" -X MKCOL -H 'Content-Type: application/xml' --data \
    '<?xml version="1.0"?><D:mkcol xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:set><D:prop><D:resourcetype><D:collection/><C:addressbook/></D:resourcetype></D:prop></D:set></D:mkcol>' \
    "$radicale_book" > /dev/null || skip "Radicale makes no address book: $(tail -3 "$work/radicale.log")"
put_cards() {
    local book=$1 card
    shift
    for card in "$fixture"/*.vcf; do
        curl -sf "$@" -X PUT -H 'Content-Type: text/vcard' --data-binary "@$card" \
            "$book$(basename "$card")" > /dev/null || return 1
    done
}
put_cards "$radicale_book" "${login[@]}" || skip "Radicale takes no card"
put_cards "$xandikos_book" || skip "Xandikos takes no card"

printf 'machine 127.0.0.1 login anna password %s\n' "$password" > "$work/netrc"
chmod 600 "$work/netrc"

# The addresses of a contact list, sorted; the domains its whitelist run gives.
addresses() { grep -v '^[#;]' "$1" | grep '@' | tr -d '\r' | sort; }
domains() {
    "$cli" build -q -c "$work/kontakte" -o - 2> /dev/null | tr -d '\r' | sort | tr '\n' ' '
}
state() { stat -c '%i %Y' "$1" 2> /dev/null; }
all_addresses=$(printf '%s\n' anna@beispiel.de B.Berger@Firma-B.example bernd@firma-a.example \
    dora@lieferant-c.example emil@lieferant-d.example vorstand@verein.example | sort)

echo "case                                         expected  observed"
row() { printf '%-44s %-9s %s\n' "$1" "$2" "$3"; }
import() {
    out=$("$cli" import -c "$work/kontakte" "$@" 2>&1)
    status=$?
}

## Radicale, with the login from the netrc file
import --netrc "$work/netrc" "$radicale_book"
row "whole book (Radicale, netrc login)" 0 "$status"
check "whole book: exit" "$status" 0
list=$work/kontakte/kunden.kontakt
check "whole book: the book's addresses" "$(addresses "$list")" "$all_addresses"
check "whole book: its domains in the whitelist" "$(domains)" \
    "*@beispiel.de *@firma-a.example *@firma-b.example *@lieferant-c.example *@lieferant-d.example *@verein.example "
check "whole book: the summary names cards and addresses" \
    "$(echo "$out" | grep -c 'Adressen aus')" 1
check "the note's address in no comment" "$(grep -c 'notiz.example' "$list")" 0

before=$(state "$list")
import --netrc "$work/netrc" "$radicale_book"
row "unchanged book" 0 "$status"
check "unchanged book: exit" "$status" 0
check "unchanged book: same inode and time" "$(state "$list")" "$before"
check "unchanged book: says so" "$(echo "$out" | grep -c 'ist unverändert')" 1

curl -sf "${login[@]}" -X DELETE "${radicale_book}emil.vcf" > /dev/null
import --netrc "$work/netrc" "$radicale_book"
row "a card removed" 0 "$status"
check "a card removed: exit" "$status" 0
check "a card removed: its address is gone" "$(addresses "$list" | grep -c emil)" 0
check "a card removed: the others stay" "$(addresses "$list" | wc -l)" 5

## Failures keep the list byte for byte
cp "$list" "$work/kept.kontakt"
import --netrc "$work/netrc" "http://127.0.0.1:$closed_port/anna/kunden/" --name kunden
row "server down" 1 "$status"
check "server down: exit" "$status" 1
check "server down: says why" "$(echo "$out" | grep -c 'nicht erreichbar')" 1
check "server down: list kept" "$(cmp -s "$list" "$work/kept.kontakt" && echo same)" same

printf 'machine 127.0.0.1 login anna password Falsch-%s\n' "$password" > "$work/wrong-netrc"
chmod 600 "$work/wrong-netrc"
import --netrc "$work/wrong-netrc" "$radicale_book"
row "wrong password" 1 "$status"
check "wrong password: exit" "$status" 1
check "wrong password: says who and from where" \
    "$(echo "$out" | grep -c "lehnt die Anmeldung als »anna« ab (Zugangsdaten aus $work/wrong-netrc, Zeile 1")" 1
check "wrong password: the password in no output" "$(echo "$out" | grep -c "$password")" 0
check "wrong password: list kept" "$(cmp -s "$list" "$work/kept.kontakt" && echo same)" same

import --netrc "$work/netrc" "http://127.0.0.1:$html_port/" --name kunden
row "an answer that is HTML" 1 "$status"
check "HTML answer: exit" "$status" 1
check "HTML answer: says why" "$(echo "$out" | grep -c 'keine vCard-Sammlung')" 1
check "HTML answer: list kept" "$(cmp -s "$list" "$work/kept.kontakt" && echo same)" same

import --netrc "$work/missing-netrc" "$radicale_book"
row "a --netrc file that is missing" 1 "$status"
check "missing netrc: names it" "$out" \
    "Die Datei $work/missing-netrc mit den Zugangsdaten gibt es nicht."
mkfifo "$work/fifo-netrc"
out=$(timeout 20 "$cli" import -c "$work/kontakte" --netrc "$work/fifo-netrc" "$radicale_book" 2>&1)
status=$?
row "a --netrc FIFO (no writer)" 1 "$status"
check "netrc FIFO: refused at once" "$status:$out" \
    "1:Die Datei $work/fifo-netrc mit den Zugangsdaten ist keine reguläre Datei."
check "list kept after the netrc failures" "$(cmp -s "$list" "$work/kept.kontakt" && echo same)" same

## A book moved on its server (a redirect), with a netrc login whose password holds an "@"
printf 'machine 127.0.0.1 login anna password Netrc-S3cret@x\n' > "$work/moved-netrc"
chmod 600 "$work/moved-netrc"
for quiet in "" -q; do
    import $quiet --netrc "$work/moved-netrc" --name umgezogen "http://127.0.0.1:$moved_port/umgezogen/"
    row "redirect with a login ${quiet:-(not quiet)}" 0 "$status"
    check "redirect with a login $quiet: exit [$out]" "$status" 0
    check "redirect with a login $quiet: the book's addresses" \
        "$(addresses "$work/kontakte/umgezogen.kontakt")" "$all_addresses"
    check "redirect with a login $quiet: the password in no output and no list" \
        "$(cat "$work/kontakte/umgezogen.kontakt" - <<< "$out" | grep -c -e 'S3cret' -e 'anna:')" 0
done
rm "$work/kontakte/umgezogen.kontakt"

## An account's address: no address book, the books below it named
import --netrc "$work/netrc" "http://127.0.0.1:$radicale_port/anna/"
row "an account's address" 1 "$status"
check "account address: names the book below [$out]" \
    "$(echo "$out" | grep -c "ist kein Adressbuch.*$radicale_book")" 1

chmod 644 "$work/netrc"
import --netrc "$work/netrc" "$radicale_book"
row "a netrc file others may read" 1 "$status"
check "netrc others may read: refused" "$(echo "$out" | grep -c 'chmod 600')" 1
chmod 600 "$work/netrc"

for card in anna bernd verein; do
    curl -sf "${login[@]}" -X DELETE "${radicale_book}$card.vcf" > /dev/null
done
import --netrc "$work/netrc" "$radicale_book"
row "book lost most of its addresses" 3 "$status"
check "lost most: exit" "$status" 3
check "lost most: list kept" "$(cmp -s "$list" "$work/kept.kontakt" && echo same)" same
import --netrc "$work/netrc" "$radicale_book" --force
row "the same, --force" 0 "$status"
check "lost most, forced: exit" "$status" 0
check "lost most, forced: written" "$(addresses "$list")" "dora@lieferant-c.example"

## The login from the environment instead of a file
out=$(GREYLIST_CARDDAV_USER=anna GREYLIST_CARDDAV_PASSWORD=$password \
    "$cli" import -c "$work/kontakte" --name umgebung "$radicale_book" 2>&1)
status=$?
row "login from the environment" 0 "$status"
check "environment login: exit [$out]" "$status" 0
check "environment login: list" "$(addresses "$work/kontakte/umgebung.kontakt")" \
    "dora@lieferant-c.example"

## Xandikos, without a login: it answers the addressbook-query REPORT
import "$xandikos_book" --name lieferanten
row "whole book (Xandikos, no login)" 0 "$status"
check "Xandikos: exit [$out]" "$status" 0
check "Xandikos: the book's addresses" "$(addresses "$work/kontakte/lieferanten.kontakt")" \
    "$all_addresses"
before=$(state "$work/kontakte/lieferanten.kontakt")
import "$xandikos_book" --name lieferanten
check "Xandikos unchanged: same inode and time" "$(state "$work/kontakte/lieferanten.kontakt")" \
    "$before"

## The documented nightly refresh, as cron runs it: /bin/sh, cron's PATH, root's HOME
cron_line=$(grep -A2 '^<!-- e2e:carddav-cron -->' "$import_doc" | sed -n 's/^    \(10 2 \* \* \*.*\)/\1/p')
check "docs/import.md has the refresh line" "$(echo "$cron_line" | grep -c .)" 1
command=$(echo "$cron_line" | cut -d ' ' -f 6-)
command=${command//\/usr\/bin\/greylist-cli/$cli}
command=${command//\/srv\/greylist\/kontakte/$work/cron-kontakte}
command=${command//https:\/\/dav.example.net\/anna\/kunden\//$radicale_book}
require_paths_within "$command" "$work" "$cli"
mkdir -p "$work/home" "$work/cron-kontakte"
cp "$work/netrc" "$work/home/.netrc"
out=$(cd / && env -i HOME="$work/home" PATH=/usr/bin:/bin SHELL=/bin/sh /bin/sh -c "$command" 2>&1)
status=$?
row "the documented cron line" 0 "$status"
check "cron line: exit, silent [$out]" "$status:$out" "0:"
check "cron line: the list" "$(addresses "$work/cron-kontakte/kunden.kontakt")" \
    "dora@lieferant-c.example"
before=$(state "$work/cron-kontakte/kunden.kontakt")
out=$(cd / && env -i HOME="$work/home" PATH=/usr/bin:/bin SHELL=/bin/sh /bin/sh -c "$command" 2>&1)
check "cron line again: nothing written, nothing said" \
    "$?:$out:$(state "$work/cron-kontakte/kunden.kontakt")" "0::$before"

## The documented systemd drop-in: its command runs as systemd runs it, without a shell
drop_in=$(bash "$here/doc_block.sh" "$import_doc" carddav-systemd)
check "docs/import.md has the drop-in" "$?" 0
pre=$(echo "$drop_in" | sed -n 's/^ExecStartPre=-//p')
pre=${pre//\/usr\/bin\/greylist-cli/$cli}
pre=${pre//\/srv\/greylist\/kontakte/$work/unit-kontakte}
pre=${pre//\/etc\/greylist\/carddav.netrc/$work/netrc}
pre=${pre//https:\/\/dav.example.net\/anna\/kunden\//$radicale_book}
require_paths_within "$pre" "$work" "$cli"
mkdir -p "$work/unit-kontakte"
read -r -a words <<< "$pre"
out=$(env -i PATH=/usr/bin:/bin "${words[@]}" 2>&1)
status=$?
row "the documented systemd drop-in" 0 "$status"
check "drop-in: exit, silent [$out]" "$status:$out" "0:"
check "drop-in: the list" "$(addresses "$work/unit-kontakte/kunden.kontakt")" \
    "dora@lieferant-c.example"
check "drop-in: may write the contact folder" \
    "$(echo "$drop_in" | sed -n 's/^ReadWritePaths=//p')" /srv/greylist/kontakte
if command -v systemd-analyze > /dev/null; then
    root=$work/root
    mkdir -p "$root/etc/systemd/system/greylist-ausnahmen.service.d" "$root/usr/lib/systemd" \
        "$root/usr/bin" "$root/usr/sbin"
    cp -a /usr/lib/systemd/system "$root/usr/lib/systemd/"
    cp "$here/../../data/systemd/"* "$root/etc/systemd/system/"
    echo "$drop_in" > "$root/etc/systemd/system/greylist-ausnahmen.service.d/adressbuch.conf"
    for program in usr/bin/greylist-cli usr/sbin/postmap; do
        printf '#!/bin/sh\n' > "$root/$program"
        chmod 755 "$root/$program"
    done
    verified=$(systemd-analyze verify --man=no --root="$root" \
        "$root/etc/systemd/system/greylist-ausnahmen.service" 2>&1)
    check "drop-in: systemd-analyze verify" "$?:$verified" "0:"
else
    echo "SKIP: systemd-analyze verify of the drop-in: systemd-analyze is not installed"
fi

finish
