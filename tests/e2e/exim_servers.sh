# Sourced by the Exim end-to-end tests (after e2e_common.sh, with $work made): Exim from
# Debian's package unpacked into $work/root (never installed: it would replace the host's mail
# transport), a private daemon on 127.0.0.1 with the documented RCPT ACL lines followed by a
# stand-in greylisting statement, stopped by PID (stop_exim).

root=$work/root
exim=$root/usr/sbin/exim4
exim_pid=

stop_exim() {
    stop_pid "$exim_pid"
}

# unpack_exim PACKAGE: Exim's daemon PACKAGE (exim4-daemon-light or -heavy) into $root, with
# nss_wrapper and the users file it reads. On failure prints the reason and returns 1.
unpack_exim() {
    local missing mail_uid mail_gid
    unpack_debian_packages "$root" "$1" libnss-wrapper || return 1
    missing=$(missing_libraries "$(unpacked_library_path "$root")" "$exim")
    [ -z "$missing" ] || { echo "the unpacked Exim needs" $missing; return 1; }
    # Exim runs as the user compiled into Debian's build, Debian-exim, which only the package's
    # installation would create. nss_wrapper lets this process alone see that name as the
    # machine's existing user mail; the machine's /etc/passwd and /etc/group stay as they are.
    mail_uid=$(id -u mail) && mail_gid=$(id -g mail) || { echo "no user mail on this machine"; return 1; }
    { cat /etc/passwd; echo "Debian-exim:x:$mail_uid:$mail_gid:Exim:/nonexistent:/usr/sbin/nologin"; } \
        > "$work/passwd"
    { cat /etc/group; echo "Debian-exim:x:$mail_gid:"; } > "$work/group"
}

# write_exim_config PORT TOKEN ACL_LINES [MAIN_OPTIONS]: the documented ACL_LINES reading the list
# $work/greylist-ausnahmen, then the stand-in greylisting statement; MAIN_OPTIONS are further
# lines of the main section.
write_exim_config() {
    local port=$1 token=$2 acl_lines=$3 options=${4:-}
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
$options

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
    local port=$1 token=$2 library_path nss_wrapper
    library_path=$(unpacked_library_path "$root")
    nss_wrapper=$(find "$root" -name libnss_wrapper.so -print -quit)
    # One simple command, so that $! is the daemon itself.
    LD_LIBRARY_PATH=$library_path LD_PRELOAD=$nss_wrapper \
        NSS_WRAPPER_PASSWD=$work/passwd NSS_WRAPPER_GROUP=$work/group \
        "$exim" -C "$work/exim.conf" -bdf > "$work/exim-daemon.log" 2>&1 &
    exim_pid=$!
    wait_listening "$port" || return 1
    greets_with_token "$port" "$token"
}

# start_exim_with ACL_LINES [MAIN_OPTIONS]: a new daemon with this configuration on a port of
# its own (smtp_port). Returns 1, with the end of Exim's logs, when it does not start.
start_exim_with() {
    local token="greylist-e2e-$$-$RANDOM" started
    lock_ports
    take_port smtp_port
    write_exim_config "$smtp_port" "$token" "$@"
    start_exim "$smtp_port" "$token"
    started=$?
    release_ports
    check "the unpacked Exim listens on 127.0.0.1:$smtp_port" "$started" 0
    [ "$started" -eq 0 ] || cat "$work/exim-daemon.log" "$work/log"/* 2> /dev/null | tail -20
    return "$started"
}
