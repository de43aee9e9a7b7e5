#!/usr/bin/env bash
# Runs the real greylist-cli on the address books and the sent mail of address_books/ (written
# from the formats' documents): each becomes a contact list whose whitelist gives the expected
# domains, with its summary on stderr; a vCard without any address is an error that writes
# nothing.
# usage: import_sources_test.sh GREYLIST_CLI IMPORT_DOC
set -u
cli=$(realpath "$1")
import_doc=$2
books=$(cd "$(dirname "$0")/address_books" && pwd)
source "$(dirname "$0")/../support/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# source  expected whitelist (lines joined by spaces)  expected summary
while IFS='|' read -r source domains summary; do
    folder=$work/${source%.*}
    mkdir -p "$folder"
    err=$("$cli" import -c "$folder" "$books/$source" 2>&1 > "$work/out")
    check "$source: exit status" "$?" 0
    check "$source: answer" "$(cat "$work/out")" "Datei $folder/${source%.*}.kontakt erstellt"
    check "$source: summary on stderr" "$err" "$summary"
    check "$source: whitelist" \
        "$("$cli" build -q -c "$folder" -o - | tr -d '\r' | paste -sd ' ')" "$domains"
    check "$source: lint finds nothing" "$("$cli" lint -c "$folder")" \
        "0 Befunde in 0 von 1 Kontaktlisten."
done <<'TABLE'
adressbuch.vcf|*@beispiel.de *@mueller-bau.example *@privat-post.example *@verein.example|Gelesen als vCard: 4 Adressen aus 3 Karten
outlook_de_utf16.csv|*@bäckerei-schmidt.example *@gmx-beispiel.example *@kanzlei-weber.example|Gelesen als CSV: 3 Adressen aus 3 Zeilen, 1 übersprungen: Zeile 4 „Klaus Intern“: Exchange-Pfad statt Adresse (Typ EX)
outlook_de_1252.csv|*@bäckerei-schmidt.example *@gmx-beispiel.example *@kanzlei-weber.example|Gelesen als CSV: 3 Adressen aus 3 Zeilen, 1 übersprungen: Zeile 4 „Klaus Intern“: Exchange-Pfad statt Adresse (Typ EX)
thunderbird.ldif|*@grosshandel.example *@kanzlei-weber.example *@privat-post.example|Gelesen als LDIF: 3 Adressen aus 2 Einträgen
gesendet.mbox|*@kanzlei-weber.example *@steuerberater.example|Gelesen als mbox: 2 Adressen aus 3 Nachrichten, 1 übersprungen: automatisch gesendet (Auto-Submitted): 1 (zuerst Nachricht 4), weggelassen: 1 Empfänger mit weniger als 2 Nachrichten
TABLE

# Sent mail: the origin says how many messages went to the address and when the last one was
# sent; --min-messages and --since leave out one-off and old recipients.
check "mbox origin comment" "$(sed -n 2p "$work/gesendet/gesendet.kontakt")" \
    "# Herkunft: 2 Nachrichten an diese Adresse, zuletzt am 2026-11-30"$'\r'
mkdir -p "$work/einmal" "$work/neu"
"$cli" import -q -c "$work/einmal" --min-messages 1 "$books/gesendet.mbox" > /dev/null
check "--min-messages 1 takes a one-off recipient too" \
    "$("$cli" build -q -c "$work/einmal" -o - | tr -d '\r' | paste -sd ' ')" \
    "*@gmx-beispiel.example *@kanzlei-weber.example *@steuerberater.example"
"$cli" import -q -c "$work/neu" --min-messages 1 --since 2026-11-01 "$books/gesendet.mbox" \
    > /dev/null
check "--since leaves out older messages" \
    "$("$cli" build -q -c "$work/neu" -o - | tr -d '\r' | paste -sd ' ')" \
    "*@kanzlei-weber.example *@steuerberater.example"

# A Maildir folder (here a link to one, which names the list) is found to be one by itself.
maildir=$work/server/anna/Maildir/.Sent
mkdir -p "$maildir/cur" "$maildir/new" "$maildir/tmp" "$work/quellen" "$work/maildir"
for n in 1 2; do
    printf 'From: anna@beispiel.de\r\nTo: Lieferant <bestellung@grosshandel.example>\r\nDate: Mon, 0%s Nov 2026 10:00:00 +0100\r\n\r\nText\r\n' "$n" \
        > "$maildir/cur/17000000$n.M1P1.host:2,S"
done
printf 'From: anna@beispiel.de\r\nTo: weg@geloescht.example\r\n\r\n' > "$maildir/cur/170000003.M1P1.host:2,ST"
printf 'From: anna@beispiel.de\r\nTo: weg@geloescht.example\r\n\r\n' > "$maildir/cur/170000004.M1P1.host:2,ST"
ln -s "$maildir" "$work/quellen/anna-gesendet"
err=$("$cli" import -c "$work/maildir" "$work/quellen/anna-gesendet" 2>&1 > "$work/out")
check "Maildir: exit status" "$?" 0
check "Maildir: answer" "$(cat "$work/out")" "Datei $work/maildir/anna-gesendet.kontakt erstellt"
check "Maildir: whitelist" "$("$cli" build -q -c "$work/maildir" -o - | tr -d '\r')" \
    "*@grosshandel.example"
check "Maildir: summary counts the deleted messages" "$(cut -d: -f1-2 <<< "$err")" \
    "Gelesen als Maildir: 1 Adresse aus 2 Nachrichten, 2 übersprungen"

# explain names where an imported address came from.
check "explain shows the origin" \
    "$("$cli" explain -c "$work/adressbuch" kasse@verein.example | head -1)" \
    "$work/adressbuch/adressbuch.kontakt:9: kasse@verein.example   [Herkunft: Karte „Vorstand“]"

# A forced kind wins over the content.
mkdir -p "$work/forced"
"$cli" import -c "$work/forced" --from plain "$books/adressbuch.vcf" > /dev/null 2>&1
check "--from plain imports a vCard line by line" "$(head -c 14 "$work/forced/adressbuch.kontakt")" \
    "*@BEGIN:VCARD"$'\r'

# Nothing found: exit 1, the reason, and the existing list of that name stays byte for byte.
mkdir -p "$work/leer"
printf '*@bisher.example\r\nalt@behalten.example\r\n' > "$work/leer/ohne_adresse.kontakt"
cp "$work/leer/ohne_adresse.kontakt" "$work/before"
err=$("$cli" import -c "$work/leer" "$books/ohne_adresse.vcf" 2>&1 > "$work/out")
check "no address: exit status" "$?" 1
check "no address: message" "$err" \
    "Keine Adresse in $books/ohne_adresse.vcf gefunden: 1 Karte ohne E-Mail-Adresse."
check "no address: nothing on stdout" "$(cat "$work/out")" ""
cmp -s "$work/before" "$work/leer/ohne_adresse.kontakt"
check "no address: the existing list is unchanged" "$?" 0
check "no address: no other file" "$(ls -A "$work/leer")" "ohne_adresse.kontakt"

# The nightly sent-mail line of docs/import.md, its paths moved into the scratch folder, run as
# cron runs it: quiet on success, the list named after the link.
line=$(sed -n 's/^    \(15 2 \* \* \*.*\)/\1/p' "$import_doc")
check "docs/import.md has one sent-mail cron line" "$(echo "$line" | grep -c .)" 1
command=$(echo "$line" | cut -d ' ' -f 6-)
command=${command//\/usr\/bin\/greylist-cli/$cli}
command=${command//\/srv\/greylist/$work/srv}
require_paths_within "$command" "$work" "$cli"
mkdir -p "$work/srv/kontakte" "$work/srv/quellen"
ln -s "$maildir" "$work/srv/quellen/anna-gesendet"
check "too few messages for the cron line's --min-messages" \
    "$(env -i PATH=/usr/bin:/bin /bin/sh -c "$command" 2>&1)" \
    "Keine Adresse in $work/srv/quellen/anna-gesendet gefunden: keine Adresse erhielt mindestens 3 der 2 Nachrichten, 2 übersprungen: gelöscht, aber nicht entfernt: 2 (zuerst cur/170000003.M1P1.host:2,ST)"
cp "$maildir/cur/170000001.M1P1.host:2,S" "$maildir/new/170000005.M1P1.host"
check "the cron line prints nothing" "$(env -i PATH=/usr/bin:/bin /bin/sh -c "$command" 2>&1)" ""
check "the cron line makes the list" "$(ls "$work/srv/kontakte")" "anna-gesendet.kontakt"

# Wrong calls.
while IFS='|' read -r option message; do
    # shellcheck disable=SC2086
    err=$("$cli" import -c "$work/leer" $option "$books/adressbuch.vcf" 2>&1 | head -1)
    check "$option" "$err" "greylist-cli: $message"
done <<'TABLE'
--from=xml|Unbekannte Quellart xml (vcard, csv, ldif, mbox, maildir, plain, postfix-log, exim-log oder journal)
--min-messages=0|--min-messages braucht eine ganze Zahl ab 1, nicht 0.
--min-messages=zwei|--min-messages braucht eine ganze Zahl ab 1, nicht zwei.
--since=1.12.2026|--since braucht ein gültiges Datum JJJJ-MM-TT, nicht 1.12.2026.
TABLE
check "wrong calls wrote nothing" "$(ls -A "$work/leer")" "ohne_adresse.kontakt"
finish
