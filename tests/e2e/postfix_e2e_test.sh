#!/usr/bin/env bash
# End to end against the real servers: Postfix from Debian's package, unpacked into a scratch
# folder (never installed: it would replace the host's mail transport), with the README's main.cf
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
conf=$work/postfix
root=$work/root
postfix_lib=$root/usr/lib/postfix
postfix_master_pid=
postgrey_pid=

stop_servers() {
    # Postfix first: postgrey can miss a TERM while it closes a connection.
    stop_pid "$postfix_master_pid"
    stop_pid "$postgrey_pid"
    rm -rf "$work"
}
trap stop_servers EXIT

reason=$(unpack_debian_packages "$root" postfix) || skip "$reason"
# Postfix's own libraries, and those of its dependencies the machine lacks.
library_path=$postfix_lib$(unpacked_library_path "$root" | sed 's/^./:&/')
missing=$(missing_libraries "$library_path" "$root/usr/sbin/postfix" "$postfix_lib"/sbin/*)
[ -z "$missing" ] || skip "the unpacked Postfix needs" $missing

# The unpacked Postfix's commands; its libraries are in the scratch folder too.
postfix_command() {
    LD_LIBRARY_PATH=$library_path "$root/usr/sbin/$1" -c "$conf" "${@:2}"
}

build_map() {
    mkdir -p "$conf"
    "$cli" build --contacts "$here/fixture/kontakte" --output "$conf/greylist-ausnahmen" \
        --format postfix > /dev/null 2> "$work/warnings"
    check "greylist-cli build --format postfix exits 0" "$?" 0
    check "two fixture lines give no domain and are reported" \
        "$(grep -c '^Warnung: .*kunden.kontakt:[67]: ' "$work/warnings")" 2
}

# The README's main.cf lines, with this run's map and postgrey port, after the settings of a
# private instance. Its users are the machine's own (mail, nobody, the group users): the
# unpacked package adds none.
write_postfix_config() {
    local smtp_port=$1 grey_port=$2 token=$3 readme_lines
    readme_lines=$("$here/readme_block.sh" "$readme" postfix-main-cf) || return 1
    mkdir -p "$work/queue" "$work/data"
    chown mail "$work/data"
    cat > "$conf/main.cf" <<CONF
compatibility_level = 3.6
queue_directory = $work/queue
data_directory = $work/data
meta_directory = $root/etc/postfix
daemon_directory = $postfix_lib/sbin
command_directory = $root/usr/sbin
shlib_directory = $postfix_lib
import_environment = MAIL_CONFIG MAIL_DEBUG MAIL_LOGTAG TZ LANG=C LD_LIBRARY_PATH=$library_path
mail_owner = mail
setgid_group = users
default_privs = nobody
maillog_file_prefixes = $work
maillog_file = $work/maillog
myhostname = mx.greylist-test.invalid
mydestination = example.test
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
# The test client is 127.0.0.1: outside mynetworks, the README's permit_mynetworks passes it not.
mynetworks = 192.0.2.0/24
# The README's lines alone must stop relaying, without Postfix's default relay restrictions.
smtpd_relay_restrictions =
local_recipient_maps =
alias_maps =
alias_database =
local_transport = discard:
default_transport = discard:
relay_transport = discard:
virtual_transport = discard:
smtpd_banner = \$myhostname ESMTP $token
CONF
    sed -e "s|/etc/postfix/greylist-ausnahmen|$conf/greylist-ausnahmen|" \
        -e "s|inet:127.0.0.1:10023|inet:127.0.0.1:$grey_port|" <<< "$readme_lines" >> "$conf/main.cf"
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
    postfix_command postmap "hash:$conf/greylist-ausnahmen" || return 1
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
    postgrey_pid=$(cat "$work/postgrey.pid" 2> /dev/null)
    wait_listening "$port"
}

start_postfix() {
    local port=$1 token=$2
    postfix_command postfix start > "$work/postfix-start.log" 2>&1 ||
        { cat "$work/postfix-start.log"; return 1; }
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

# 450 from postgrey itself, not any 4xx: a broken policy service answers 451.
grey_reply_pattern='^450 .*Greylisted'
refused_reply_pattern='^554 .*Relay access denied'

build_map
check "map holds both forms of müller.de" \
    "$(grep -c -e '^xn--mller-kva.de OK$' -e '^müller.de OK$' "$conf/greylist-ausnahmen")" 2

token="greylist-e2e-$$-$RANDOM"
lock_ports
take_port grey_port
start_postgrey "$grey_port"
check "postgrey listens on 127.0.0.1:$grey_port" "$?" 0
take_port smtp_port
write_postfix_config "$smtp_port" "$grey_port" "$token"
check "the README's main.cf lines are found and the map is built" "$?" 0
start_postfix "$smtp_port" "$token"
started=$?
release_ports
check "the unpacked Postfix listens on 127.0.0.1:$smtp_port" "$started" 0
if [ "$started" -eq 0 ]; then
    run_smtp_cases "$smtp_port"
else
    tail -20 "$work/maillog" 2> /dev/null
fi
finish
