#!/usr/bin/env bash
# End to end, the documented SPF- and DMARC-gated rspamd recipe: the installed rspamd and Redis,
# private instances on 127.0.0.1 with the documented multimap.conf, greylist.conf and redis.conf,
# rspamd resolving through a private DNS server for the test domains' SPF and DMARC records (its
# own nameserver option), the map built by greylist-cli from fixture/spf/kontakte. Messages go
# through /checkv2 with the client in the IP header and a test-only rule that lifts them into the
# greylisting range. A listed sender is exempt only when SPF authorises the client for the
# envelope domain, or DMARC passes for the From: header's domain; every other sender is
# greylisted.
set -u
cli=$1
source "$(dirname "$0")/e2e_common.sh"
source "$here/sender_auth.sh"

# The contact list holds *@partner.test, *@weich.test, *@ohne-spf.test, *@firma.test and
# info@gmail.com (a shared mail provider: that address alone is exempt); fixture/spf/zone says
# which clients their SPF records authorise and that firma.test publishes DMARC. Every message
# greets with HELO fremd.test, whose SPF authorises 192.0.2.10 and 198.51.100.7: without an
# envelope sender (a bounce, or an SMTPUTF8 sender rspamd drops) SPF checks that name, which the
# sender chooses, so a listed From: header must not be exempt by it. Those two rows come from
# networks of their own: rspamd would greylist both under one record (no sender, one network).
#   expectation  client        SPF, DMARC    envelope sender         From: header when it differs
cases=$(cat <<'TABLE'
pass           192.0.2.10    pass          info@partner.test
pass           192.0.2.10    pass          INFO@Partner.TEST
grey           203.0.113.66  fail          info@partner.test
pass           192.0.2.10    pass          info@weich.test
grey           203.0.113.66  softfail      info@weich.test
grey           192.0.2.10    none          info@ohne-spf.test
pass           203.0.113.66  pass          info@gmail.com
pass           203.0.113.66  pass          Info@GMail.com
grey           192.0.2.10    fail          info@gmail.com
grey           203.0.113.66  pass          x@gmail.com
grey           192.0.2.10    pass          x@fremd.test
grey           192.0.2.10    pass          partner.test@fremd.test
pass           192.0.2.10    dmarc-pass    bounce@news.firma.test  info@firma.test
grey           203.0.113.66  dmarc-fail    bounce@news.firma.test  info@firma.test
grey           192.0.2.10    dmarc-fail    bulk@fremd.test         info@firma.test
pass           198.51.100.7  dkim-pass     fwd@fremd.test          info@firma.test
grey           198.51.100.7  dkim-forged   fwd2@fremd.test         info@firma.test
grey           192.0.2.10    helo-pass     <>                      info@partner.test
grey           198.51.100.7  helo-pass     x@ünbekannt.de          info@partner.test
TABLE
)

require_root "the servers run as their own users"
require_tools rspamd redis-server python3 setpriv openssl

make_work_folder
source "$here/rspamd_servers.sh"
map=$work/greylist-ausnahmen.map
trap 'stop_rspamd_servers; stop_pid "$dns_pid"; rm -rf "$work"' EXIT

# The shipped list of shared mail providers, without the host's changes.
export GREYLIST_SHARED_PROVIDERS=$work/no-changes
"$cli" build --contacts "$sender_auth_contacts" --output "$map" --format rspamd > /dev/null 2>&1
check "greylist-cli build --format rspamd exits 0" "$?" 0
check "the table holds the provider's address, not its domain" \
    "$(grep -c -e '^info@gmail.com$' -e '^gmail.com' "$map")" 1

# firma.test's DKIM key, published beside the fixture's records.
openssl genrsa -out "$work/dkim.key" 1024 2> /dev/null &&
    openssl genrsa -out "$work/forged.key" 1024 2> /dev/null
check "openssl makes the DKIM keys" "$?" 0
{ cat "$sender_auth_zone"
  printf 'test._domainkey.firma.test TXT v=DKIM1; k=rsa; p=%s\n' \
      "$(openssl rsa -in "$work/dkim.key" -pubout -outform DER 2> /dev/null | base64 -w0)"
} > "$work/zone"
sender_auth_zone=$work/zone

lock_ports
take_port dns_port
start_dns_server "$dns_port"
resolving=$?
check "the private DNS server answers on 127.0.0.1:$dns_port" "$resolving" 0
[ "$resolving" -eq 0 ] || { release_ports; finish; exit; }
take_port redis_port
take_port rspamd_port
# Test only: rspamd asks the private DNS server alone, and gives up on a name at once.
rspamd_options="  dns { nameserver = [\"127.0.0.1:$dns_port\"]; timeout = 1s; retransmits = 1; }"
# The checks a stock configuration enables, which this private one loads only when named; DMARC
# runs only after both SPF and DKIM.
rspamd_filters=dkim
rspamd_sections=$'spf { }\ndkim { }\ndmarc { }'
start_rspamd_with_redis rspamd-spf-multimap "$map" "multimap.conf, greylist.conf and redis.conf are"

print_sender_auth_row "sender" "client (SPF, DMARC)" "expected" "rspamd's answer"
while read -r expectation client authorisation sender header_from; do
    envelope=$sender
    [ "$sender" = "<>" ] && envelope=
    key=
    [ "$authorisation" = dkim-pass ] && key=$work/dkim.key
    [ "$authorisation" = dkim-forged ] && key=$work/forged.key
    answer=$(rspamd_scan "$rspamd_port" "$envelope" "${header_from:-$sender}" "$client" fremd.test \
        "$key")
    label=$sender
    [ -n "$header_from" ] && label+=" (From: $header_from)"
    print_sender_auth_row "$label" "$client ($authorisation)" "$expectation" "$answer"
    case $expectation in
        pass) verdict='^no action: GREYLIST_AUSNAHMEN' ;;
        grey) verdict='^soft reject: GREYLIST ' ;;
    esac
    check "$label from $client: $expectation [$answer]" \
        "$(grep -Eq "$verdict" <<< "$answer" && echo "$expectation")" "$expectation"
done <<< "$cases"
finish
