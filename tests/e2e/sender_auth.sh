# Sourced by the end-to-end tests of the SPF-gated recipes (after e2e_common.sh): the test
# domains' records served by a private DNS server, the private network those tests run in, and
# their table of cases.
#
# The test clients are documentation addresses the servers are told of (PROXY protocol, rspamd's
# IP header): a client on 127.0.0.1 proves nothing, every SPF check passes or skips loopback.
# No packet goes to those addresses.

sender_auth_zone=$here/fixture/spf/zone
sender_auth_contacts=$here/fixture/spf/kontakte
dns_pid=

# start_dns_server PORT: the authoritative-only server of the test domains on 127.0.0.1:PORT;
# returns 1 when it does not answer within five seconds.
start_dns_server() {
    local port=$1
    python3 "$here/dns_server.py" "$sender_auth_zone" 127.0.0.1 "$port" \
        > "$work/dns-server.log" 2>&1 &
    dns_pid=$!
    for _ in $(seq 1 50); do
        python3 - "$port" <<'PY' 2> /dev/null && return 0
import socket, struct, sys
query = struct.pack("!HHHHHH", 1, 0, 1, 0, 0, 0) + b"\x07partner\x04test\x00\x00\x10\x00\x01"
with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
    s.settimeout(0.1)
    s.sendto(query, ("127.0.0.1", int(sys.argv[1])))
    sys.exit(0 if s.recv(512)[:2] == query[:2] else 1)
PY
        sleep 0.1
    done
    return 1
}

# enter_private_network TEST_ARGUMENTS...: runs this test script again, from its start, in a
# mount and network namespace of its own, with $work handed over (the packages it needs must be
# unpacked before: the namespace has no way out). There the servers that ask the system
# resolver (Exim, policyd-spf) find the private DNS server at 127.0.0.1:53 through a
# resolv.conf bind-mounted over /etc/resolv.conf in that namespace alone; the machine's own
# file is never written. Skips when the namespace cannot be made.
enter_private_network() {
    unshare --mount --net true 2> /dev/null ||
        { rm -rf "$work"; skip "cannot make a private mount and network namespace (unshare -m -n)"; }
    [ -e /etc/resolv.conf ] || { rm -rf "$work"; skip "no /etc/resolv.conf to bind a private one over"; }
    GREYLIST_E2E_PRIVATE_WORK=$work exec unshare --mount --net --propagation private \
        bash "$0" "$@"
}

# In the namespace: loopback up, the private resolv.conf in place, the DNS server on port 53.
use_private_resolver() {
    ip link set lo up || return 1
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' > "$work/resolv.conf"
    mount --bind "$work/resolv.conf" /etc/resolv.conf || return 1
    start_dns_server 53
}

# The table of the SPF-gated tests: sender, client with what the sender domain's records say of
# it, expectation, the server's answer.
print_sender_auth_row() {
    local LC_ALL=C.UTF-8 sender_pad client_pad expected_pad
    printf -v sender_pad '%*s' $((${#1} < 46 ? 46 - ${#1} : 0)) ''
    printf -v client_pad '%*s' $((${#2} < 26 ? 26 - ${#2} : 0)) ''
    printf -v expected_pad '%*s' $((${#3} < 9 ? 9 - ${#3} : 0)) ''
    echo "$1$sender_pad $2$client_pad $3$expected_pad $4"
}

# run_sender_auth_smtp_cases PORT: sends every row of $cases ("expectation client authorisation
# sender [recipient]", the recipient postmaster@example.test where none is given) through the
# PROXY protocol, prints the table and checks each reply: pass is 250, grey must match
# $grey_reply_pattern, refused $refused_reply_pattern and no-relay $relay_reply_pattern.
run_sender_auth_smtp_cases() {
    local port=$1 expectation client authorisation sender recipient label reply verdict
    print_sender_auth_row "sender" "client (SPF)" "expected" "server's answer"
    while read -r expectation client authorisation sender recipient; do
        label=$sender${recipient:+ to $recipient}
        reply=$(rcpt_reply swaks "$sender" "${recipient:-postmaster@example.test}" "$port" "$client")
        print_sender_auth_row "$label" "$client ($authorisation)" "$expectation" "$reply"
        case $expectation in
            pass) verdict='^250 ' ;;
            grey) verdict=$grey_reply_pattern ;;
            refused) verdict=$refused_reply_pattern ;;
            no-relay) verdict=$relay_reply_pattern ;;
        esac
        check "$label from $client: $expectation [$reply]" \
            "$(grep -Eq "$verdict" <<< "$reply" && echo "$expectation")" "$expectation"
    done <<< "$cases"
}
