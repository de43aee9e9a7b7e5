# Sourced by the Postfix end-to-end tests (after e2e_common.sh, with $work made): Postfix from
# Debian's package unpacked into $work/root (never installed: it would replace the host's mail
# transport) and a private postgrey, both on 127.0.0.1, stopped by PID (stop_postfix_servers).

conf=$work/postfix
root=$work/root
postfix_lib=$root/usr/lib/postfix
postfix_master_pid=
postgrey_pid=

stop_postfix_servers() {
    # Postfix first: postgrey can miss a TERM while it closes a connection.
    stop_pid "$postfix_master_pid"
    stop_pid "$postgrey_pid"
}

# unpack_postfix PACKAGE...: Postfix and the further PACKAGEs into $root. On failure prints
# the reason and returns 1.
unpack_postfix() {
    local missing
    unpack_debian_packages "$root" postfix "$@" || return 1
    missing=$(missing_libraries "$(postfix_library_path)" "$root/usr/sbin/postfix" \
        "$postfix_lib"/sbin/*)
    [ -z "$missing" ] || { echo "the unpacked Postfix needs" $missing; return 1; }
}

# Postfix's own libraries, and those of its dependencies the machine lacks.
postfix_library_path() {
    echo "$postfix_lib$(unpacked_library_path "$root" | sed 's/^./:&/')"
}

# The unpacked Postfix's commands; its libraries are in the scratch folder too.
postfix_command() {
    LD_LIBRARY_PATH=$(postfix_library_path) "$root/usr/sbin/$1" -c "$conf" "${@:2}"
}

# write_postfix_config BLOCK SMTP_PORT GREY_PORT TOKEN [SMTPD_OPTIONS [MASTER_LINES]]: the
# documented main.cf lines BLOCK, with the map $conf/greylist-ausnahmen and this run's postgrey
# port, after the settings of a private instance; SMTPD_OPTIONS (-o name=value) go to the test's
# listener, MASTER_LINES are further master.cf services. Its users are the machine's own (mail,
# nobody, the group users): the unpacked package adds none.
write_postfix_config() {
    local block=$1 smtp_port=$2 grey_port=$3 token=$4 options=${5:-} master_lines=${6:-}
    local documented_lines
    documented_lines=$("$here/doc_block.sh" "$mail_filters" "$block") || return 1
    mkdir -p "$conf" "$work/queue" "$work/data"
    chown mail "$work/data"
    cat > "$conf/main.cf" <<CONF
compatibility_level = 3.6
queue_directory = $work/queue
data_directory = $work/data
meta_directory = $root/etc/postfix
daemon_directory = $postfix_lib/sbin
command_directory = $root/usr/sbin
shlib_directory = $postfix_lib
import_environment = MAIL_CONFIG MAIL_DEBUG MAIL_LOGTAG TZ LANG=C LD_LIBRARY_PATH=$(postfix_library_path)
mail_owner = mail
setgid_group = users
default_privs = nobody
maillog_file_prefixes = $work
maillog_file = $work/maillog
myhostname = mx.greylist-test.invalid
mydestination = example.test
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
# The test clients (127.0.0.1, or the documentation addresses named by the PROXY protocol) are
# outside mynetworks: the documented permit_mynetworks passes them not.
mynetworks = 198.51.100.128/25
# The documented lines alone must stop relaying, without Postfix's default relay restrictions.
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
        -e "s|inet:127.0.0.1:10023|inet:127.0.0.1:$grey_port|" <<< "$documented_lines" >> "$conf/main.cf"
    cat > "$conf/master.cf" <<CONF
127.0.0.1:$smtp_port inet n - n - - smtpd $options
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
$master_lines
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
    greets_with_token "$port" "$token"
}

# start_postfix_with_postgrey BLOCK [SMTPD_OPTIONS [MASTER_LINES]]: postgrey, then Postfix with
# the documented main.cf lines BLOCK (see write_postfix_config), on ports of their own
# (smtp_port, grey_port). Returns 1, with the end of Postfix's log, when Postfix does not start.
start_postfix_with_postgrey() {
    local block=$1 options=${2:-} master_lines=${3:-} token="greylist-e2e-$$-$RANDOM" started
    lock_ports
    take_port grey_port
    start_postgrey "$grey_port"
    check "postgrey listens on 127.0.0.1:$grey_port" "$?" 0
    take_port smtp_port
    write_postfix_config "$block" "$smtp_port" "$grey_port" "$token" "$options" "$master_lines"
    check "the documented main.cf lines are found and the map is built" "$?" 0
    start_postfix "$smtp_port" "$token"
    started=$?
    release_ports
    check "the unpacked Postfix listens on 127.0.0.1:$smtp_port" "$started" 0
    [ "$started" -eq 0 ] || tail -20 "$work/maillog" 2> /dev/null
    return "$started"
}
