#!/usr/bin/env bash
# End to end against the real servers: Postfix from Debian's package, unpacked into a scratch
# folder (never installed: it would replace the host's mail transport), with the documented main.cf
# lines, and a private postgrey, both on 127.0.0.1; the sender map built by greylist-cli from
# fixture/kontakte, and senders sent with swaks (and Python's smtplib for SMTPUTF8). Listed
# domains must pass at the first RCPT (250); every other sender must be greylisted by postgrey
# (450), and a listed sender must not relay to a foreign domain. Everything started here is
# stopped by PID.
set -u
cli=$1
source "$(dirname "$0")/e2e_common.sh"

# The fixture lists hold: Info@Example.COM, *@müller.de, vertrieb@Straße.de (UTF-8), and
# einkauf@Bäcker.de, *@Partner.ORG, "*@ mit-leerzeichen.de" (Windows-1252), plus a comment, a
# line without "@", *@b@c and *@ that give no domain. Postfix folds "straße.de" to "strasse.de",
# another domain, so that Unicode form is left out of the map: its SMTPUTF8 senders are
# greylisted, strasse.de is.
#   expectation  how          recipient  sender
cases=$(cat <<'TABLE'
pass           swaks        local      info@example.com
pass           swaks        local      INFO@EXAMPLE.COM
pass           swaks        local      x@Partner.org
pass           swaks        local      x@xn--mller-kva.de
pass           swaks        local      x@xn--strae-oqa.de
pass           swaks        local      x@xn--bcker-gra.de
pass           swaks        local      x@mit-leerzeichen.de
pass           smtputf8     local      x@müller.de
pass           smtputf8     local      x@bäcker.de
grey           swaks        local      x@sub.example.com
grey           swaks        local      x@example.org
grey           swaks        local      x@examp1e.com
grey           swaks        local      x@muller.de
grey           swaks        local      x@strasse.de
grey           swaks        local      x@partner.org.evil.test
grey           swaks        local      x@b
grey           smtputf8     local      x@mùller.de
grey           smtputf8     local      x@straße.de
refused        swaks        foreign    info@example.com
TABLE
)

require_root "Postfix's master and postgrey start as root"
require_tools postgrey swaks python3 dpkg-deb apt-get

make_work_folder
source "$here/postfix_servers.sh"
trap 'stop_postfix_servers; rm -rf "$work"' EXIT

reason=$(unpack_postfix) || skip "$reason"

build_map() {
    mkdir -p "$conf"
    "$cli" build --contacts "$here/fixture/kontakte" --output "$conf/greylist-ausnahmen" \
        --format postfix > /dev/null 2> "$work/warnings"
    check "greylist-cli build --format postfix exits 0" "$?" 0
    check "two fixture lines give no domain and are reported" \
        "$(grep -c '^Warnung: .*kunden.kontakt:[67]: ' "$work/warnings")" 2
}

# 450 from postgrey itself, not any 4xx: a broken policy service answers 451.
grey_reply_pattern='^450 .*Greylisted'
refused_reply_pattern='^554 .*Relay access denied'

build_map
check "map holds both forms of müller.de" \
    "$(grep -c -e '^xn--mller-kva.de OK$' -e '^müller.de OK$' "$conf/greylist-ausnahmen")" 2

start_postfix_with_postgrey postfix-main-cf && run_smtp_cases "$smtp_port"
finish
