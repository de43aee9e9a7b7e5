#!/usr/bin/env bash
# End to end against the real Exim: Debian's package unpacked into a scratch folder (never
# installed: it would replace the host's mail transport), a private daemon on 127.0.0.1 with the
# documented RCPT ACL lines followed by a stand-in greylisting statement, the address list built
# by greylist-cli from fixture/kontakte. Listed domains must pass at the first RCPT (250), every
# other sender must reach the greylisting statement (451), a forged listed sender must not relay
# to a foreign domain, and a rebuilt list counts from the next connection on. Everything started
# here is stopped by PID.
set -u
cli=$1
source "$(dirname "$0")/e2e_common.sh"

# The fixture lists hold: Info@Example.COM, *@müller.de, vertrieb@Straße.de (UTF-8), and
# einkauf@Bäcker.de, *@Partner.ORG, "*@ mit-leerzeichen.de" (Windows-1252), plus lines that
# give no domain. Exim compares the Unicode forms byte for byte, so straße.de stays itself.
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
pass           smtputf8     local      x@straße.de
grey           swaks        local      x@sub.example.com
grey           swaks        local      x@example.org
grey           swaks        local      x@examp1e.com
grey           swaks        local      x@muller.de
grey           swaks        local      x@strasse.de
grey           swaks        local      x@partner.org.evil.test
grey           smtputf8     local      x@mùller.de
refused        swaks        foreign    info@example.com
refused        smtputf8     foreign    x@müller.de
TABLE
)
# The stand-in greylisting statement's answer, and the relay check's.
grey_reply_pattern='^451 .*greylisted'
refused_reply_pattern='^550 relay not permitted'

require_root "Exim reads a private configuration (-C) only for root"
require_tools swaks python3 dpkg-deb apt-get

make_work_folder
source "$here/exim_servers.sh"
trap 'stop_exim; rm -rf "$work"' EXIT

reason=$(unpack_exim exim4-daemon-light) || skip "$reason"

# build_list FOLDER: the address list the ACL line reads.
build_list() {
    "$cli" build --contacts "$1" --output "$work/greylist-ausnahmen" --format exim --force \
        > /dev/null 2>&1
}

build_list "$here/fixture/kontakte"
check "greylist-cli build --format exim exits 0" "$?" 0

acl_lines=$("$here/doc_block.sh" "$mail_filters" exim-acl)
check "the documented ACL lines are found" "$?" 0
start_exim_with "$acl_lines" || { finish; exit; }
run_smtp_cases "$smtp_port"

# A list that changes while the daemon runs counts from the next connection on.
cases='grey swaks local x@neu-partner.de'
run_smtp_cases "$smtp_port"
mkdir -p "$work/kontakte"
cp "$here"/fixture/kontakte/*.kontakt "$work/kontakte/"
printf 'einkauf@Neu-Partner.de\r\n' > "$work/kontakte/neu.kontakt"
printf '%q build --contacts %q --output %q --format exim > /dev/null 2>&1\n' \
    "$cli" "$work/kontakte" "$work/greylist-ausnahmen" > "$work/rebuild.sh"
bash "$work/rebuild.sh"
cases='pass swaks local x@neu-partner.de'
run_smtp_cases "$smtp_port"

# Within one connection Exim keeps the list it read: a sender added meanwhile counts only from
# the next connection on.
printf '*@spaeter.de\r\n' > "$work/kontakte/spaeter.kontakt"
same_connection=$(python3 - "$smtp_port" "$work/rebuild.sh" <<'PY'
import smtplib, subprocess, sys
port, rebuild = int(sys.argv[1]), sys.argv[2]
with smtplib.SMTP("127.0.0.1", port, local_hostname="client.greylist-test.invalid", timeout=20) as smtp:
    smtp.ehlo()
    smtp.mail("x@spaeter.de")
    first = smtp.rcpt("postmaster@example.test")[0]
    subprocess.run(["bash", rebuild], check=True)
    smtp.rset()
    smtp.mail("x@spaeter.de")
    print(first, smtp.rcpt("postmaster@example.test")[0])
PY
)
print_table_head
print_table_row "x@spaeter.de (added during the connection)" "grey grey" "$same_connection"
check "a sender added during a connection counts not in it" "$same_connection" "451 451"
cases='pass swaks local x@spaeter.de'
run_smtp_cases "$smtp_port"

# The documented warning holds: placed above the relay check, the line opens a relay.
stop_exim
first_lines=$(grep 'senders = lsearch' <<< "$acl_lines"; grep -v 'senders = lsearch' <<< "$acl_lines")
cases='relayed swaks foreign info@example.com'
start_exim_with "$first_lines" && run_smtp_cases "$smtp_port"
finish
