#!/usr/bin/env bash
# End to end against the real rspamd: the installed rspamd and Redis, private instances on
# 127.0.0.1 with the documented multimap.conf, greylist.conf and redis.conf, the map built by
# greylist-cli from fixture/kontakte. Messages go through the HTTP /checkv2 API the way a mail
# server hands them over: envelope sender, a client on the internet (rspamd does not greylist
# local clients nor rspamc), and a test-only rule that lifts them into the greylisting range.
# Listed domains must be exempt, every other sender greylisted; at a shared mail provider only the
# listed addresses, matched by the documented second multimap; a rebuilt map must count without a
# restart, and a build that changes nothing must not make rspamd read the map again.
set -u
cli=$1
source "$(dirname "$0")/e2e_common.sh"

# The fixture lists hold: Info@Example.COM, *@müller.de, vertrieb@Straße.de (UTF-8), and
# einkauf@Bäcker.de, *@Partner.ORG, "*@ mit-leerzeichen.de" (Windows-1252), plus lines that
# give no domain. rspamd drops a non-ASCII envelope sender, so an SMTPUTF8 sender is matched by
# the From: header alone, and all of them share one greylisting record: a second unknown one is
# "too early" at its first try. A list of this test adds info@gmail.com, *@web.de (a provider
# without an address: left out) and *@co.uk (a public suffix: left out); the provider list is
# the shipped one, without the host's changes. Other rows never share an envelope sender: on a
# slow machine another row's record may be older than the five seconds of delay and let it pass.
#   expectation  envelope sender          From: header when it differs
cases=$(cat <<'TABLE'
pass           info@example.com
pass           INFO@EXAMPLE.COM
pass           x@Partner.org
pass           x@xn--mller-kva.de
pass           x@xn--strae-oqa.de
pass           x@xn--bcker-gra.de
pass           x@mit-leerzeichen.de
pass           x@müller.de
pass           x@bäcker.de
pass           x@straße.de
grey           x@sub.example.com
grey           x@example.org
grey           x@examp1e.com
grey           x@muller.de
grey           x@strasse.de
grey           x@partner.org.evil.test
grey           y@example.org            info@example.com
grey           x@mùller.de
shared         x@ünbekannt.de
shared         x@müller.de              x@anderswo.test
address        info@gmail.com
address        Info@GMail.com
grey           x@gmail.com
grey           gmail.com@example.org
grey           info@gmail.com.evil.test
grey           example.com@evil.test
grey           x@web.de
grey           x@example.co.uk
TABLE
)

require_root "the servers run as their own users"
require_tools rspamd redis-server python3 setpriv

make_work_folder
source "$here/rspamd_servers.sh"
map=$work/greylist-ausnahmen.map
trap 'stop_rspamd_servers; rm -rf "$work"' EXIT
export GREYLIST_SHARED_PROVIDERS=$work/no-changes
mkdir -p "$work/kontakte"
cp "$here"/fixture/kontakte/*.kontakt "$work/kontakte/"
printf 'info@gmail.com\r\n*@web.de\r\n*@co.uk\r\n' > "$work/kontakte/anbieter.kontakt"

build_map() {
    "$cli" build --contacts "$1" --output "$map" --format rspamd --force > "$work/build.log" 2>&1
}

build_map "$work/kontakte"
check "greylist-cli build --format rspamd exits 0" "$?" 0
check "the map holds the provider's address, not its domain" \
    "$(grep -c -e '^info@gmail.com$' -e '^gmail.com$' -e '^web.de$' -e '^co.uk$' "$map")" 1

lock_ports
take_port redis_port
take_port rspamd_port
start_rspamd_with_redis rspamd-multimap "$map" "multimap.conf, greylist.conf and redis.conf are"
run_rspamd_cases "$rspamd_port"
check "rspamd drops the non-ASCII envelope sender" \
    "$(grep -ac "bad from header: 'x@ünbekannt.de'" "$rspamd_log")" 1

# The shared record of the SMTPUTF8 senders: once its delay is over, one never seen passes.
sleep 5.5
cases='through x@völlig-neu.de'
run_rspamd_cases "$rspamd_port"

# A rebuilt map counts without a restart.
printf 'einkauf@Neu-Partner.de\r\n' > "$work/kontakte/neu.kontakt"
reads=$(map_reads "$map")
build_map "$work/kontakte"
wait_until_exempt "$rspamd_port" x@neu-partner.de
check "rspamd uses the rebuilt map" "$?" 0
check "rspamd reads the rebuilt map once" "$(map_reads "$map")" $((reads + 1))
cases='pass x@neu-partner.de'
run_rspamd_cases "$rspamd_port"

# A build that changes nothing leaves the file alone, so rspamd does not read it again.
reads=$(map_reads "$map")
before=$(stat -c '%i %Y' "$map")
build_map "$work/kontakte"
check "an unchanged build exits 0" "$?" 0
sleep 3
check "an unchanged build leaves the map's file alone" "$(stat -c '%i %Y' "$map")" "$before"
check "rspamd does not read an unchanged map again" "$(map_reads "$map")" "$reads"
finish
