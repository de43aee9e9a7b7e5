#!/usr/bin/env bash
# End to end against the real Exim: Debian's package unpacked into a scratch folder (never
# installed: it would replace the host's mail transport), a private daemon on 127.0.0.1 with the
# README's RCPT ACL lines followed by a stand-in greylisting statement, the address list built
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
root=$work/root
exim_pid=

stop_servers() {
    stop_pid "$exim_pid"
    rm -rf "$work"
}
trap stop_servers EXIT

reason=$(unpack_debian_packages "$root" exim4-daemon-light libnss-wrapper) || skip "$reason"
library_path=$(unpacked_library_path "$root")
exim=$root/usr/sbin/exim4
missing=$(missing_libraries "$library_path" "$exim")
[ -z "$missing" ] || skip "the unpacked Exim needs" $missing

# Exim runs as the user compiled into Debian's build, Debian-exim, which only the package's
# installation would create. nss_wrapper lets this process alone see that name as the machine's
# existing user mail; the machine's /etc/passwd and /etc/group stay as they are.
mail_uid=$(id -u mail) && mail_gid=$(id -g mail) || skip "no user mail on this machine"
{ cat /etc/passwd; echo "Debian-exim:x:$mail_uid:$mail_gid:Exim:/nonexistent:/usr/sbin/nologin"; } \
    > "$work/passwd"
{ cat /etc/group; echo "Debian-exim:x:$mail_gid:"; } > "$work/group"

# build_list FOLDER: the address list the ACL line reads.
build_list() {
    "$cli" build --contacts "$1" --output "$work/greylist-ausnahmen" --format exim --force \
        > /dev/null 2>&1
}

# write_exim_config PORT TOKEN [first]: with "first", the exemption is moved above the relay
# check, where the README warns it must not go.
write_exim_config() {
    local port=$1 token=$2 acl_lines
    acl_lines=$("$here/readme_block.sh" "$readme" exim-acl) || return 1
    if [ "${3:-}" = first ]; then
        acl_lines=$(grep 'senders = lsearch' <<< "$acl_lines"; grep -v 'senders = lsearch' <<< "$acl_lines")
    fi
    mkdir -p "$work/spool" "$work/log"
    chown mail:mail "$work/spool" "$work/log"
    cat > "$work/exim.conf" <<CONF
primary_hostname = mx.greylist-test.invalid
domainlist local_domains = example.test
domainlist relay_to_domains =
spool_directory = $work/spool
log_file_path = $work/log/%slog
local_interfaces = 127.0.0.1
daemon_smtp_ports = $port
smtp_banner = \$smtp_active_hostname ESMTP $token
smtputf8_advertise_hosts = *
host_lookup =
rfc1413_hosts =
acl_smtp_rcpt = acl_check_rcpt

begin acl

acl_check_rcpt:
$(sed "s|/etc/exim4/greylist-ausnahmen|$work/greylist-ausnahmen|" <<< "$acl_lines")
  defer   message = greylisted

begin routers

local_domains:
  driver = accept
  domains = +local_domains
  transport = discard

begin transports

discard:
  driver = appendfile
  file = /dev/null
CONF
}

start_exim() {
    local port=$1 token=$2
    # One simple command, so that $! is the daemon itself.
    LD_LIBRARY_PATH=$library_path LD_PRELOAD=$library_path/libnss_wrapper.so \
        NSS_WRAPPER_PASSWD=$work/passwd NSS_WRAPPER_GROUP=$work/group \
        "$exim" -C "$work/exim.conf" -bdf > "$work/exim-daemon.log" 2>&1 &
    exim_pid=$!
    wait_listening "$port" || return 1
    python3 -c 'import socket,sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
banner = s.recv(512).decode()
sys.exit(0 if sys.argv[2] in banner else 1)' "$port" "$token"
}

build_list "$here/fixture/kontakte"
check "greylist-cli build --format exim exits 0" "$?" 0

token="greylist-e2e-$$-$RANDOM"
lock_ports
take_port smtp_port
write_exim_config "$smtp_port" "$token"
check "the README's ACL lines are found" "$?" 0
start_exim "$smtp_port" "$token"
started=$?
release_ports
check "the unpacked Exim listens on 127.0.0.1:$smtp_port" "$started" 0
if [ "$started" -ne 0 ]; then
    cat "$work/exim-daemon.log" "$work/log"/* 2> /dev/null | tail -20
    finish
    exit
fi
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

# The README's warning holds: placed above the relay check, the line opens a relay.
stop_pid "$exim_pid"
lock_ports
take_port smtp_port
write_exim_config "$smtp_port" "$token" first
start_exim "$smtp_port" "$token"
started=$?
release_ports
check "Exim with the line placed first listens on 127.0.0.1:$smtp_port" "$started" 0
cases='relayed swaks foreign info@example.com'
[ "$started" -eq 0 ] && run_smtp_cases "$smtp_port"
finish
