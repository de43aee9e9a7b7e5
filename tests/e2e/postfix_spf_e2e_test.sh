#!/usr/bin/env bash
# End to end, the documented SPF-gated Postfix recipe: Postfix and policyd-spf from Debian's
# packages unpacked into a scratch folder (never installed: the one is a mail transport, the
# other depends on it), the documented main.cf, master.cf and policyd-spf.conf lines, a private
# postgrey, and a private DNS server for the test domains' SPF records, all in a network and
# mount namespace of the test's own. The clients are documentation addresses named through the
# PROXY protocol. A listed sender is exempt only from a client its domain's SPF authorises;
# every other listed sender is refused (SPF fail) or greylisted, and so is every unlisted one;
# an exempt sender never relays to a foreign domain.
set -u
cli=$1
source "$(dirname "$0")/e2e_common.sh"
source "$here/sender_auth.sh"

# The contact list holds *@partner.test, *@weich.test, *@ohne-spf.test, *@firma.test and
# info@gmail.com (a shared mail provider: that address alone is exempt); fixture/spf/zone says
# which clients their SPF records authorise.
#   expectation  client        SPF           sender              recipient when not local
cases=$(cat <<'TABLE'
pass           192.0.2.10    pass          info@partner.test
refused        203.0.113.66  fail          info@partner.test
pass           192.0.2.10    pass          info@weich.test
grey           203.0.113.66  softfail      info@weich.test
grey           192.0.2.10    none          info@ohne-spf.test
pass           203.0.113.66  pass          info@gmail.com
refused        192.0.2.10    fail          info@gmail.com
grey           203.0.113.66  pass          x@gmail.com
grey           192.0.2.10    pass          x@fremd.test
no-relay       192.0.2.10    pass          info@partner.test   victim@elsewhere.test
TABLE
)
# 450 from postgrey itself, not any 4xx: a broken policy service answers 451. policyd-spf's
# refusal names the SPF failure.
grey_reply_pattern='^450 .*Greylisted'
refused_reply_pattern='^550 .*SPF'
relay_reply_pattern='^554 .*Relay access denied'

if [ -z "${GREYLIST_E2E_PRIVATE_WORK:-}" ]; then
    require_root "Postfix's master, postgrey and the private namespace need root"
    require_tools postgrey swaks python3 dpkg-deb apt-get unshare ip
    /usr/bin/python3 -c 'import spf_engine' 2> /dev/null || skip "python3-spf-engine is not installed"
    make_work_folder
    source "$here/postfix_servers.sh"
    reason=$(unpack_postfix postfix-policyd-spf-python) || { rm -rf "$work"; skip "$reason"; }
    enter_private_network "$@"
fi
work=$GREYLIST_E2E_PRIVATE_WORK
source "$here/postfix_servers.sh"
trap 'stop_postfix_servers; stop_pid "$dns_pid"; rm -rf "$work"' EXIT

use_private_resolver
resolving=$?
check "the private DNS server answers on 127.0.0.1:53 in the test's namespace" "$resolving" 0
[ "$resolving" -eq 0 ] || { finish; exit; }

mkdir -p "$conf"
# The shipped list of shared mail providers, without the host's changes.
export GREYLIST_SHARED_PROVIDERS=$work/no-changes
"$cli" build --contacts "$sender_auth_contacts" --output "$conf/greylist-ausnahmen" \
    --format postfix > /dev/null 2> "$work/warnings"
check "greylist-cli build --format postfix exits 0" "$?" 0
check "the table holds the provider's address, not its domain" \
    "$(grep -c -e '^info@gmail.com OK$' -e '^gmail.com' "$conf/greylist-ausnahmen")" 1

# policyd-spf.conf: the package's, with the documented lines. Its user is the machine's nobody:
# the unpacked package adds none.
spf_lines=$("$here/doc_block.sh" "$mail_filters" postfix-spf-policyd-conf)
check "the documented policyd-spf.conf lines are found" "$?" 0
{ cat "$root/etc/postfix-policyd-spf-python/policyd-spf.conf"; echo "$spf_lines"; } \
    > "$conf/policyd-spf.conf"
master_lines=$("$here/doc_block.sh" "$mail_filters" postfix-spf-master-cf)
check "the documented master.cf lines are found" "$?" 0
master_lines=$(sed -e 's|user=policyd-spf|user=nobody|' \
    -e "s|argv=/usr/bin/policyd-spf|argv=/usr/bin/python3 $root/usr/bin/policyd-spf $conf/policyd-spf.conf|" \
    <<< "$master_lines")

smtp_proxy_client=192.0.2.10
if start_postfix_with_postgrey postfix-spf-main-cf "-o smtpd_upstream_proxy_protocol=haproxy" \
    "$master_lines"; then
    run_sender_auth_smtp_cases "$smtp_port"
fi
finish
