#!/usr/bin/env bash
# End to end against the real servers: a private Postfix and a private postgrey on 127.0.0.1,
# the sender map built by greylist-cli from fixture/kontakte, and senders sent with swaks (and
# Python's smtplib for SMTPUTF8). Listed domains must pass at the first RCPT (250); every other
# sender must be greylisted by postgrey (450). Everything started here is stopped by PID.
set -u
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/check.sh"

# The fixture lists hold: Info@Example.COM, *@müller.de, vertrieb@Straße.de (UTF-8), and
# einkauf@Bäcker.de, *@Partner.ORG (Windows-1252), plus a comment, a line without "@", *@b@c
# and *@ that give no domain. Postfix folds "straße.de" to "strasse.de", another domain, so
# that Unicode form is left out of the map: its SMTPUTF8 senders are greylisted, strasse.de is.
#   expectation  how          sender
cases=$(cat <<'TABLE'
pass           swaks        info@example.com
pass           swaks        INFO@EXAMPLE.COM
pass           swaks        x@Partner.org
pass           swaks        x@xn--mller-kva.de
pass           swaks        x@xn--strae-oqa.de
pass           swaks        x@xn--bcker-gra.de
pass           smtputf8     x@müller.de
pass           smtputf8     x@bäcker.de
grey           swaks        x@sub.example.com
grey           swaks        x@example.org
grey           swaks        x@examp1e.com
grey           swaks        x@muller.de
grey           swaks        x@strasse.de
grey           swaks        x@partner.org.evil.test
grey           swaks        x@b
grey           smtputf8     x@mùller.de
grey           smtputf8     x@straße.de
TABLE
)

if [ "$(id -u)" -ne 0 ]; then
    echo "needs root: Postfix's master and postgrey start as root"
    exit 77
fi
for tool in postfix postmap postgrey swaks python3; do
    command -v "$tool" > /dev/null || { echo "missing $tool"; exit 1; }
done

work=$(mktemp -d /tmp/greylist-e2e-XXXXXX)
chmod 755 "$work"
conf=$work/postfix
postfix_master_pid=
postgrey_pid=

stop_servers() {
    # Postfix first: postgrey can miss a TERM while it closes a connection.
    if [ -n "$postfix_master_pid" ] && kill -0 "$postfix_master_pid" 2>/dev/null; then
        kill -TERM "$postfix_master_pid"
        wait_gone "$postfix_master_pid" || kill -KILL "$postfix_master_pid" 2>/dev/null
    fi
    if [ -n "$postgrey_pid" ] && kill -0 "$postgrey_pid" 2>/dev/null; then
        kill -TERM "$postgrey_pid"
        wait_gone "$postgrey_pid" || kill -KILL "$postgrey_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap stop_servers EXIT

wait_gone() {
    for _ in $(seq 1 50); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

port_is_free() {
    python3 -c 'import socket,sys
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)' "$1"
}

# A free port on 127.0.0.1. The caller holds the lock until its server listens there, so two
# test runs never pick the same one (Postfix binds with SO_REUSEPORT and would share it).
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        port_is_free "$port" && { echo "$port"; return; }
    done
}

wait_listening() {
    for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

build_map() {
    mkdir -p "$conf"
    "$cli" build --contacts "$here/fixture/kontakte" --output "$conf/greylist-ausnahmen" \
        --format postfix > /dev/null 2> "$work/warnings"
    check "greylist-cli build --format postfix exits 0" "$?" 0
    check "two fixture lines give no domain and are reported" \
        "$(grep -c '^Warnung: .*kunden.kontakt:[67]: ' "$work/warnings")" 2
}

write_postfix_config() {
    local smtp_port=$1 grey_port=$2 token=$3
    mkdir -p "$work/queue" "$work/data"
    chown postfix "$work/data"
    cat > "$conf/main.cf" <<CONF
compatibility_level = 3.6
queue_directory = $work/queue
data_directory = $work/data
mail_owner = postfix
setgid_group = postdrop
maillog_file_prefixes = $work
maillog_file = $work/maillog
myhostname = mx.greylist-test.invalid
mydestination = example.test
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
mynetworks = 127.0.0.0/8
local_recipient_maps =
alias_maps =
alias_database =
local_transport = discard:
default_transport = discard:
relay_transport = discard:
virtual_transport = discard:
smtputf8_enable = yes
smtpd_banner = \$myhostname ESMTP $token
parent_domain_matches_subdomains = debug_peer_list,fast_flush_domains,mynetworks,permit_mx_backup_networks,qmqpd_authorized_clients,relay_domains
smtpd_recipient_restrictions = reject_unauth_destination, check_sender_access hash:$conf/greylist-ausnahmen, check_policy_service inet:127.0.0.1:$grey_port
CONF
    cat > "$conf/master.cf" <<CONF
127.0.0.1:$smtp_port inet n - n - - smtpd
cleanup   unix  n - n - 0 cleanup
qmgr      unix  n - n 300 1 qmgr
rewrite   unix  - - n - - trivial-rewrite
bounce    unix  - - n - 0 bounce
defer     unix  - - n - 0 bounce
trace     unix  - - n - 0 bounce
verify    unix  - - n - 1 verify
flush     unix  n - n 1000? 0 flush
proxymap  unix  - - n - - proxymap
smtp      unix  - - n - - smtp
relay     unix  - - n - - smtp
error     unix  - - n - - error
retry     unix  - - n - - error
discard   unix  - - n - - discard
anvil     unix  - - n - 1 anvil
scache    unix  - - n - 1 scache
postlog   unix-dgram n - n - 1 postlogd
CONF
    postmap -c "$conf" "hash:$conf/greylist-ausnahmen"
    # Postfix waits before it reads a file younger than 2 s; these are final.
    touch -d '-1 minute' "$conf"/*
}

start_postgrey() {
    local port=$1
    mkdir -p "$work/postgrey"
    chown postgrey:postgrey "$work/postgrey"
    : > "$work/no-whitelist"
    postgrey --inet="127.0.0.1:$port" --dbdir="$work/postgrey" --delay=86400 \
        --auto-whitelist-clients=0 --whitelist-clients="$work/no-whitelist" \
        --whitelist-recipients="$work/no-whitelist" --pidfile="$work/postgrey.pid" \
        --daemonize --quiet
    for _ in $(seq 1 50); do
        [ -s "$work/postgrey.pid" ] && break
        sleep 0.1
    done
    postgrey_pid=$(cat "$work/postgrey.pid" 2>/dev/null)
    wait_listening "$port"
}

start_postfix() {
    local port=$1 token=$2
    postfix -c "$conf" start > "$work/postfix-start.log" 2>&1 || { cat "$work/postfix-start.log"; return 1; }
    for _ in $(seq 1 50); do
        [ -s "$work/queue/pid/master.pid" ] && break
        sleep 0.1
    done
    postfix_master_pid=$(tr -d ' ' < "$work/queue/pid/master.pid")
    wait_listening "$port" || return 1
    # The listener must be ours: its banner carries this run's token.
    python3 -c 'import socket,sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
banner = s.recv(512).decode()
sys.exit(0 if sys.argv[2] in banner else 1)' "$port" "$token"
}

# Prints the reply code to the first RCPT of a session with sender.
rcpt_reply() {
    local how=$1 sender=$2 port=$3
    if [ "$how" = swaks ]; then
        swaks --server 127.0.0.1 --port "$port" --helo client.greylist-test.invalid \
            --from "$sender" --to "postmaster@example.test" --quit-after RCPT 2>&1 |
            awk '/-> RCPT TO/ { rcpt = 1; next } rcpt && /^ *<[~*-]* +[0-9][0-9][0-9]/ { print; exit }' |
            sed -E 's/^ *<[~*-]* +//'
    else
        python3 - "$sender" "$port" <<'PY'
import smtplib, sys
sender, port = sys.argv[1], int(sys.argv[2])
with smtplib.SMTP("127.0.0.1", port, local_hostname="client.greylist-test.invalid", timeout=20) as smtp:
    smtp.ehlo()
    code, text = smtp.mail(sender, options=["SMTPUTF8"])
    if code != 250:
        print(code, text.decode(errors="replace"))
        sys.exit()
    code, text = smtp.rcpt("postmaster@example.test")
    print(code, text.decode(errors="replace"))
PY
    fi
}

run_cases() {
    local port=$1 expectation how sender reply
    while read -r expectation how sender; do
        reply=$(rcpt_reply "$how" "$sender" "$port")
        if [ "$expectation" = pass ]; then
            check "$sender ($how) passes at the first RCPT [$reply]" "${reply%% *}" 250
        else
            # 450 from postgrey itself, not any 4xx: a broken policy service answers 451.
            check "$sender ($how) is greylisted [$reply]" \
                "$(echo "$reply" | grep -q '^450 .*Greylisted' && echo greylisted)" greylisted
        fi
    done <<< "$cases"
}

build_map
check "map holds both forms of müller.de" \
    "$(grep -c -e '^xn--mller-kva.de OK$' -e '^müller.de OK$' "$conf/greylist-ausnahmen")" 2

token="greylist-e2e-$$-$RANDOM"
exec 9> /tmp/greylist-e2e-ports.lock
flock 9
grey_port=$(free_port)
start_postgrey "$grey_port"
check "postgrey listens on 127.0.0.1:$grey_port" "$?" 0
smtp_port=$(free_port)
while [ "$smtp_port" = "$grey_port" ]; do smtp_port=$(free_port); done
write_postfix_config "$smtp_port" "$grey_port" "$token"
start_postfix "$smtp_port" "$token"
started=$?
flock -u 9
check "the private Postfix listens on 127.0.0.1:$smtp_port" "$started" 0
if [ "$started" -eq 0 ]; then
    run_cases "$smtp_port"
else
    tail -20 "$work/maillog" 2>/dev/null
fi
finish
