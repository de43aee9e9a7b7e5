#!/usr/bin/env bash
# End to end, the documented SPF-gated Exim recipe: Debian's exim4-daemon-heavy (Exim with SPF)
# unpacked into a scratch folder (never installed: it would replace the host's mail transport),
# a private daemon with the documented RCPT ACL lines and a stand-in greylisting statement, and a
# private DNS server for the test domains' SPF records, in a network and mount namespace of the
# test's own. The clients are documentation addresses named through the PROXY protocol. A listed
# sender is exempt only from a client its domain's SPF authorises; every other sender reaches
# the greylisting statement, and an exempt one never relays to a foreign domain.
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
grey           203.0.113.66  fail          info@partner.test
pass           192.0.2.10    pass          info@weich.test
grey           203.0.113.66  softfail      info@weich.test
grey           192.0.2.10    none          info@ohne-spf.test
pass           203.0.113.66  pass          info@gmail.com
grey           192.0.2.10    fail          info@gmail.com
grey           203.0.113.66  pass          x@gmail.com
grey           192.0.2.10    pass          x@fremd.test
no-relay       192.0.2.10    pass          info@partner.test   victim@elsewhere.test
TABLE
)
# The stand-in greylisting statement's answer, and the relay check's.
grey_reply_pattern='^451 .*greylisted'
relay_reply_pattern='^550 relay not permitted'

if [ -z "${GREYLIST_E2E_PRIVATE_WORK:-}" ]; then
    require_root "Exim reads a private configuration (-C) and the namespace is made only as root"
    require_tools swaks python3 dpkg-deb apt-get unshare ip
    make_work_folder
    source "$here/exim_servers.sh"
    reason=$(unpack_exim exim4-daemon-heavy) || { rm -rf "$work"; skip "$reason"; }
    enter_private_network "$@"
fi
work=$GREYLIST_E2E_PRIVATE_WORK
source "$here/exim_servers.sh"
trap 'stop_exim; stop_pid "$dns_pid"; rm -rf "$work"' EXIT

use_private_resolver
resolving=$?
check "the private DNS server answers on 127.0.0.1:53 in the test's namespace" "$resolving" 0
[ "$resolving" -eq 0 ] || { finish; exit; }

# The shipped list of shared mail providers, without the host's changes.
export GREYLIST_SHARED_PROVIDERS=$work/no-changes
"$cli" build --contacts "$sender_auth_contacts" --output "$work/greylist-ausnahmen" \
    --format exim > /dev/null 2>&1
check "greylist-cli build --format exim exits 0" "$?" 0
check "the table holds the provider's address, not its domain" \
    "$(grep -c -e '^info@gmail.com$' -e '^\*@gmail.com' "$work/greylist-ausnahmen")" 1

acl_lines=$("$here/doc_block.sh" "$mail_filters" exim-spf-acl)
check "the documented ACL lines are found" "$?" 0
# Test only: the connections from 127.0.0.1 name their client with the PROXY protocol.
smtp_proxy_client=192.0.2.10
start_exim_with "$acl_lines" "hosts_proxy = 127.0.0.1" && run_sender_auth_smtp_cases "$smtp_port"
finish
