#!/usr/bin/env bash
# The real greylist-cli: what each contact line gives in each format. A shared mail provider's
# domain gives only the listed addresses, a public suffix nothing, each with its warning at the
# list and line; the admin's changes to the provider list count. The table shows every row.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/check.sh"

# The admin's file: a provider of an international name, one of ASCII, one taken out.
printf '# eigene Anbieter\npost-müller.de\nfirma-mail.de\n-web.de\n' > "$work/providers"
export GREYLIST_SHARED_PROVIDERS=$work/providers

# case | the contact list's lines (printf, CR LF) | format | table lines | warnings (" / " between)
cases=$(cat <<'TABLE'
address        | info@gmail.com\r\n                     | twexlist |                                  | 1: »info@gmail.com« ist eine Adresse beim Mail-Anbieter gmail.com, den jeder nutzen kann: twexlist.txt lässt »*@gmail.com« deshalb weg, statt jeden Absender dort auszunehmen. Eine eigene Zeile »*@gmail.com« nimmt den ganzen Anbieter aus.
own line       | info@gmail.com\r\n*@Gmail.com\r\n       | twexlist | *@gmail.com                      |
admin-removed  | max@web.de\r\n                         | twexlist | *@web.de                         |
address        | info@gmail.com\r\n                     | postfix  | info@gmail.com OK                |
address        | info@gmail.com\r\n                     | exim     | info@gmail.com                   |
address        | info@gmail.com\r\n                     | rspamd   | info@gmail.com                   |
pattern alone  | *@gmail.com\r\n                        | twexlist | *@gmail.com                      |
pattern alone  | *@gmail.com\r\n                        | postfix  |                                  | 1: »*@gmail.com« nimmt jeden Absender des Mail-Anbieters gmail.com aus, doch keine Kontaktliste nennt dort eine gültige Adresse; der Eintrag fehlt in der Ausgabe.
pattern alone  | *@gmail.com\r\n                        | exim     |                                  | 1: »*@gmail.com« nimmt jeden Absender des Mail-Anbieters gmail.com aus, doch keine Kontaktliste nennt dort eine gültige Adresse; der Eintrag fehlt in der Ausgabe.
pattern alone  | *@gmail.com\r\n                        | rspamd   |                                  | 1: »*@gmail.com« nimmt jeden Absender des Mail-Anbieters gmail.com aus, doch keine Kontaktliste nennt dort eine gültige Adresse; der Eintrag fehlt in der Ausgabe.
with address   | *@GMAIL.COM\r\nInfo@GMail.com\r\n      | twexlist | *@gmail.com                      |
with address   | *@GMAIL.COM\r\nInfo@GMail.com\r\n      | postfix  | info@gmail.com OK                |
with address   | *@GMAIL.COM\r\nInfo@GMail.com\r\n      | exim     | info@gmail.com                   |
with address   | *@GMAIL.COM\r\nInfo@GMail.com\r\n      | rspamd   | info@gmail.com                   |
suffix de      | *@de\r\n                               | twexlist | *@de                             |
suffix de      | *@de\r\n                               | postfix  |                                  | 1: »*@de« nennt die öffentliche Endung de, unter der jeder Domains anmelden kann, und fehlt in der Ausgabe.
suffix de      | *@de\r\n                               | exim     |                                  | 1: »*@de« nennt die öffentliche Endung de, unter der jeder Domains anmelden kann, und fehlt in der Ausgabe.
suffix co.uk   | *@co.uk\r\n                            | rspamd   |                                  | 1: »*@co.uk« nennt die öffentliche Endung co.uk, unter der jeder Domains anmelden kann, und fehlt in der Ausgabe.
suffix co.uk   | *@co.uk\r\n                            | postfix  |                                  | 1: »*@co.uk« nennt die öffentliche Endung co.uk, unter der jeder Domains anmelden kann, und fehlt in der Ausgabe.
private suffix | *@github.io\r\n                        | postfix  |                                  | 1: »*@github.io« nennt die öffentliche Endung github.io, unter der jeder Domains anmelden kann, und fehlt in der Ausgabe.
private suffix | *@github.io\r\n                        | exim     |                                  | 1: »*@github.io« nennt die öffentliche Endung github.io, unter der jeder Domains anmelden kann, und fehlt in der Ausgabe.
under suffix   | *@example.co.uk\r\n                    | postfix  | example.co.uk OK                 |
under suffix   | *@example.co.uk\r\n                    | exim     | *@example.co.uk                  |
under suffix   | *@example.co.uk\r\n                    | rspamd   | example.co.uk                    |
look-alike IDN | x@gmäil.com\r\n                        | postfix  | xn--gmil-moa.com OK / gmäil.com OK |
look-alike IDN | x@gmäil.com\r\n                        | rspamd   | xn--gmil-moa.com / gmäil.com     |
provider IDN   | Anna@Post-Müller.de\r\n                | postfix  | anna@xn--post-mller-feb.de OK / anna@post-müller.de OK |
provider IDN   | Anna@Post-Müller.de\r\n                | exim     | anna@xn--post-mller-feb.de / anna@post-müller.de |
provider IDN   | *@post-müller.de\r\n                   | rspamd   |                                  | 1: »*@post-müller.de« nimmt jeden Absender des Mail-Anbieters post-müller.de aus, doch keine Kontaktliste nennt dort eine gültige Adresse; der Eintrag fehlt in der Ausgabe.
admin-added    | chef@firma-mail.de\r\n*@firma-mail.de\r\n | postfix | chef@firma-mail.de OK           |
admin-added    | chef@firma-mail.de\r\n                 | exim     | chef@firma-mail.de               |
admin-removed  | *@web.de\r\n                           | postfix  | web.de OK                        |
wildcard name  | max@Hotmail.co.uk\r\n*@hotmail.fr\r\n  | postfix  | max@hotmail.co.uk OK             | 2: »*@hotmail.fr« nimmt jeden Absender des Mail-Anbieters hotmail.fr aus, doch keine Kontaktliste nennt dort eine gültige Adresse; der Eintrag fehlt in der Ausgabe.
no address     | Max Muster max@gmx.de\r\n              | postfix  |                                  | 1: »*@gmx.de« nimmt jeden Absender des Mail-Anbieters gmx.de aus, doch keine Kontaktliste nennt dort eine gültige Adresse; der Eintrag fehlt in der Ausgabe. / 1: »Max Muster max@gmx.de« ist keine gültige Adresse beim Mail-Anbieter gmx.de und fehlt in der Ausgabe.
TABLE
)

trim() { sed -E 's/^ +//; s/ +$//' <<< "$1"; }

printf '%-15s %-9s %-55s %s\n' case format "table lines" warning
n=0
while IFS='|' read -r name lines format expected warning; do
    n=$((n + 1))
    name=$(trim "$name") lines=$(trim "$lines") format=$(trim "$format")
    expected=$(trim "$expected") warning=$(trim "$warning")
    mkdir -p "$work/$n"
    printf "$lines" > "$work/$n/liste.kontakt"
    out=$("$cli" build -c "$work/$n" -o - --format "$format" 2> "$work/err")
    status=$?
    got=$(printf '%s' "$out" | tr -d '\r' | sed ':a;N;$!ba;s/\n/ \/ /g')
    said=$(grep '^Warnung: ' "$work/err" | sed "s|^Warnung: $work/$n/liste.kontakt:||" |
        sed ':a;N;$!ba;s/\n/ \/ /g')
    printf '%-15s %-9s %-55s %s\n' "$name" "$format" "${got:--}" "${said:--}"
    check "$name, $format: exit" "$status" 0
    check "$name, $format: table" "$got" "$expected"
    check "$name, $format: warning" "$said" "$warning"
done <<< "$cases"

# A changes file that names no domain stops the run with its file and line.
printf 'gmx.de\nkein domain\n' > "$work/bad"
err=$(GREYLIST_SHARED_PROVIDERS=$work/bad "$cli" build -c "$work/1" -o - --format postfix 2>&1 >/dev/null)
check "a bad changes file: exit" "$?" 1
check "a bad changes file: message, before any list is read" "$err" \
    "Liste der Mail-Anbieter $work/bad, Zeile 2: »kein domain« ist keine Domain (Zeichen, die eine Domain nicht enthalten kann)"
# lint: each rule's finding at its line.
mkdir -p "$work/lint"
printf 'info@gmail.com\r\n*@GMAIL.COM\r\n*@yahoo.de\r\n*@de\r\n*@github.io\r\n*@example.co.uk\r\n*@web.de\r\n' \
    > "$work/lint/liste.kontakt"
out=$("$cli" lint -c "$work/lint" | sed "s|^$work/lint/||")
check "lint: exit" "$?" 0
check "lint: findings" "$out" "$(cat <<'LINT'
liste.kontakt:2: »*@gmail.com« nimmt in twexlist.txt jeden Absender des Mail-Anbieters gmail.com aus, den jeder nutzen kann; die Formate postfix, exim und rspamd nur die gelisteten Adressen.
liste.kontakt:3: »*@yahoo.de« nimmt in twexlist.txt jeden Absender des Mail-Anbieters yahoo.de aus, den jeder nutzen kann; die Formate postfix, exim und rspamd nur die gelisteten Adressen.
liste.kontakt:4: »*@de« nennt die öffentliche Endung de, unter der jeder Domains anmelden kann: twexlist.txt nimmt so jeden Absender darunter aus, die Formate postfix, exim und rspamd lassen den Eintrag weg.
liste.kontakt:5: »*@github.io« nennt die öffentliche Endung github.io, unter der jeder Domains anmelden kann: twexlist.txt nimmt so jeden Absender darunter aus, die Formate postfix, exim und rspamd lassen den Eintrag weg.
liste.kontakt:3: »*@yahoo.de« nennt den Mail-Anbieter yahoo.de, doch keine Kontaktliste nennt dort eine gültige Adresse: die Formate postfix, exim und rspamd lassen den Eintrag weg.
5 Befunde in 1 von 1 Kontaktlisten.
LINT
)"
echo "$out"

# explain --format: the lines behind a table line, and why a format leaves a line out. The
# domains with spaces around them and in the other IDN form are found as the filter finds them
# (Postfix gets no Unicode form of grüße.at: it would fold it into grüsse.at).
mkdir -p "$work/explain"
printf 'info@gmail.com\r\n*@GMAIL.COM\r\n*@ mit-leerzeichen.de\r\n*@Grüße.at\r\n*@co.uk\r\nMax Muster max@gmx.de\r\n*@b@c\r\n' \
    > "$work/explain/liste.kontakt"
explain() {
    "$cli" explain -c "$work/explain" "$@" | sed "s|^$work/explain/||"
    echo "exit ${PIPESTATUS[0]}"
}
while IFS='|' read -r format query expected; do
    format=$(trim "$format") query=$(trim "$query") expected=$(trim "$expected")
    got=$(explain --format "$format" "$query" | sed ':a;N;$!ba;s/\n/ ¶ /g')
    printf 'explain --format %-8s %-24s %s\n' "$format" "»$query«" "$got"
    check "explain --format $format $query" "$got" "$expected"
done <<'TABLE'
postfix | info@gmail.com        | liste.kontakt:1: info@gmail.com ¶     -> info@gmail.com OK ¶ liste.kontakt:2: *@GMAIL.COM ¶     fehlt im Format postfix: »*@gmail.com« gibt keine eigene Zeile: beim Mail-Anbieter gmail.com stehen nur die gelisteten Adressen in der Tabelle. ¶ exit 0
exim    | x@gmail.com           | liste.kontakt:2: *@GMAIL.COM ¶     fehlt im Format exim: »*@gmail.com« gibt keine eigene Zeile: beim Mail-Anbieter gmail.com stehen nur die gelisteten Adressen in der Tabelle. ¶ Keine Zeile der Kontaktlisten ergibt im Format exim eine Zeile für »x@gmail.com«. ¶ exit 4
postfix | mit-leerzeichen.de    | liste.kontakt:3: *@ mit-leerzeichen.de ¶     -> mit-leerzeichen.de OK ¶ exit 0
rspamd  |  mit-leerzeichen.de   | liste.kontakt:3: *@ mit-leerzeichen.de ¶     -> mit-leerzeichen.de ¶ exit 0
postfix | xn--gre-6ka8l.at      | liste.kontakt:4: *@Grüße.at ¶     -> xn--gre-6ka8l.at OK ¶ exit 0
exim    | info@grüße.at         | liste.kontakt:4: *@Grüße.at ¶     -> *@xn--gre-6ka8l.at ¶     -> *@grüße.at ¶ exit 0
rspamd  | co.uk                 | liste.kontakt:5: *@co.uk ¶     fehlt im Format rspamd: »*@co.uk« nennt die öffentliche Endung co.uk, unter der jeder Domains anmelden kann, und fehlt in der Ausgabe. ¶ Keine Zeile der Kontaktlisten ergibt im Format rspamd eine Zeile für »co.uk«. ¶ exit 4
postfix | gmx.de                | liste.kontakt:6: Max Muster max@gmx.de ¶     fehlt im Format postfix: »Max Muster max@gmx.de« ist keine gültige Adresse beim Mail-Anbieter gmx.de und fehlt in der Ausgabe. ¶ Keine Zeile der Kontaktlisten ergibt im Format postfix eine Zeile für »gmx.de«. ¶ exit 4
exim    | *@b@c                 | liste.kontakt:7: *@b@c ¶     fehlt im Format exim: »*@b@c« ergibt keine gültige Domain (weiteres @ in der Domain) und fehlt in der Ausgabe. ¶ Keine Zeile der Kontaktlisten ergibt im Format exim eine Zeile für »*@b@c«. ¶ exit 4
TABLE

# Without --format, explain answers for twexlist.txt and points to the forms the filters write.
got=$(explain mit-leerzeichen.de | sed ':a;N;$!ba;s/\n/ ¶ /g')
check "explain without --format" "$got" "liste.kontakt:3: *@ mit-leerzeichen.de   [dieselbe Domain als *@ mit-leerzeichen.de] ¶ Keine Zeile der Kontaktlisten ergibt den Eintrag »*@mit-leerzeichen.de«. ¶ Die Filterformate schreiben die Domain der Zeilen oben; was ein Filter findet, zeigt explain --format postfix|exim|rspamd. ¶ exit 4"
err=$("$cli" explain -c "$work/explain" --format twexlist a.de 2>&1)
check "explain --format twexlist is refused" "$?" 2
finish
