# Sourced by the rspamd end-to-end tests (after servers.sh): a private Redis and a private rspamd
# on 127.0.0.1 with the documented multimap.conf, greylist.conf and redis.conf, in folders under
# $work; both stopped by PID (stop_rspamd_servers).
#
# rspamd's first start compiles the ten thousand suffixes of the public suffix list and the
# regular expressions of its stock rules, about a minute. The private configuration loads only
# what greylisting by sender needs: the multimap and greylist modules, a test-only rule and a
# suffix list of four entries; its hyperscan cache lies in the scratch folder.

redis_pid=
rspamd_pid=
rspamd_log=$work/rspamd/rspamd.log

stop_rspamd_servers() {
    stop_pid "$rspamd_pid"
    stop_pid "$redis_pid"
}

# The unprivileged users the servers run as: their own where their packages made one.
user_of() {
    if id "$1" > /dev/null 2>&1; then echo "$1"; else echo nobody; fi
}

start_redis() {
    local port=$1 user
    user=$(user_of redis)
    mkdir -p "$work/redis"
    chown "$user" "$work/redis"
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
        redis-server --bind 127.0.0.1 --port "$port" --dir "$work/redis" --save '' \
        --appendonly no --daemonize no --logfile "$work/redis/redis.log" &
    redis_pid=$!
    wait_listening "$port"
}

# write_rspamd_config BLOCK MAP PORT REDIS_PORT: the documented multimap.conf BLOCK with MAP, a
# path or URL of this run, in place of every map of the document's; $rspamd_options are further
# lines of its options section, $rspamd_sections further sections, $rspamd_filters the C modules
# it loads (none by default).
write_rspamd_config() {
    local block=$1 map=$2 port=$3 redis_port=$4 multimap greylist redis
    multimap=$("$here/doc_block.sh" "$mail_filters" "$block") &&
        greylist=$("$here/doc_block.sh" "$mail_filters" rspamd-greylist) &&
        redis=$("$here/doc_block.sh" "$mail_filters" rspamd-redis) || return 1
    mkdir -p "$work/rspamd/db"
    chown "$(user_of _rspamd)" "$work/rspamd/db"
    printf 'com\nde\norg\ntest\n' > "$work/rspamd/suffixes.dat"
    cat > "$work/rspamd/test_rule.lua" <<'LUA'
require "global_functions" ()
-- Test only: lifts every message into the greylisting range (greylist 4 <= score < add header 6).
rspamd_config:register_symbol({
  name = 'E2E_GREYLIST_RANGE',
  score = 5.0,
  callback = function() return true end,
})
LUA
    cat > "$work/rspamd/rspamd.conf" <<CONF
options {
  pidfile = "$work/rspamd/rspamd.pid";
  filters = "${rspamd_filters:-}";
  url_tld = "$work/rspamd/suffixes.dat";
  hs_cache_dir = "$work/rspamd/db/";
  maps_cache_dir = "$work/rspamd/db/";
  dynamic_conf = "$work/rspamd/db/rspamd_dynamic";
  history_file = "$work/rspamd/db/rspamd.history";
  # Test only: maps are checked every second instead of every five minutes.
  map_watch_interval = 1s;
${rspamd_options:-}
}
logging { type = "file"; filename = "$rspamd_log"; level = "info"; }
worker "normal" { bind_socket = "127.0.0.1:$port"; count = 1; }
lua = "$work/rspamd/test_rule.lua";
modules { path = "\${PLUGINSDIR}"; }
actions { greylist = 4; add_header = 6; rewrite_subject = 8; reject = 15; }
redis {
$(sed "s|127.0.0.1:6379|127.0.0.1:$redis_port|" <<< "$redis")
}
multimap {
$(sed -E "s|^( *map = )\"[^\"]*\";|\\1\"$map\";|" <<< "$multimap")
}
greylist {
$greylist
  # Test only: the delay is five seconds instead of five minutes.
  timeout = 5s;
}
${rspamd_sections:-}
CONF
}

start_rspamd() {
    local port=$1 user
    user=$(user_of _rspamd)
    rspamd -c "$work/rspamd/rspamd.conf" -u "$user" -g "$(id -gn "$user")" -f \
        > "$work/rspamd/stdout.log" 2>&1 &
    rspamd_pid=$!
    wait_listening "$port" 600
}

# Redis, then rspamd with the documented block NAME reading MAP (a path or a URL), on the ports
# taken before (redis_port, rspamd_port), whose lock it gives up; a test whose rspamd does not
# start ends here with what rspamd said.
start_rspamd_with_redis() {
    local block=$1 map=$2 what=$3 started
    start_redis "$redis_port"
    check "Redis listens on 127.0.0.1:$redis_port" "$?" 0
    write_rspamd_config "$block" "$map" "$rspamd_port" "$redis_port"
    check "the documented $what found" "$?" 0
    start_rspamd "$rspamd_port"
    started=$?
    release_ports
    check "rspamd listens on 127.0.0.1:$rspamd_port" "$started" 0
    if [ "$started" -ne 0 ]; then
        tail -20 "$rspamd_log" "$work/rspamd/stdout.log" 2> /dev/null
        finish
        exit
    fi
}

# rspamd_scan PORT SENDER [HEADER_FROM [CLIENT [HELO [DKIM_KEY]]]]: the action and the symbols
# that explain it (see rspamd_scan.py).
rspamd_scan() {
    python3 "$here/rspamd_scan.py" "$1" "$2" "${3:-$2}" "${4:-192.0.2.10}" "${5:-}" "${6:-}" 2>&1 |
        tail -1
}

# How often rspamd has read the map so far (it logs every read).
map_reads() {
    grep -ac "read hash of [0-9]* elements from $1" "$rspamd_log"
}

# wait_until_exempt PORT SENDER: scans until the map exempts SENDER (ten seconds at most).
wait_until_exempt() {
    for _ in $(seq 1 50); do
        [[ $(rspamd_scan "$1" "$2") == *GREYLIST_AUSNAHMEN* ]] && return 0
        sleep 0.2
    done
    return 1
}

# run_rspamd_cases PORT: scans every row of $cases ("expectation sender [header_from]"), prints
# the table and checks each answer (the SPF and DMARC symbols after it aside). pass: no action,
# exempted by the map; grey: soft reject by greylisting; address: no action, exempted by the
# map's address line of a shared mail provider; shared: soft reject although this sender was
# never seen, by another's record;
# through: no action, greylisting passed by the record of the envelope (meta), not its own.
run_rspamd_cases() {
    local port=$1 expectation sender header_from answer label verdict
    print_table_head
    while read -r expectation sender header_from; do
        answer=$(rspamd_scan "$port" "$sender" "${header_from:-$sender}")
        label=$sender
        [ -n "$header_from" ] && label+=" (From: $header_from)"
        print_table_row "$label" "$expectation" "$answer"
        case $expectation in
            pass) verdict='^no action: GREYLIST_AUSNAHMEN( \[|$)' ;;
            address) verdict='^no action: GREYLIST_AUSNAHMEN_ADRESSE( \[|$)' ;;
            grey) verdict='^soft reject: GREYLIST ' ;;
            shared) verdict='^soft reject: GREYLIST too early( \[|$)' ;;
            through) verdict='^no action: GREYLIST meta( \[|$)' ;;
        esac
        check "$label: $expectation [$answer]" \
            "$(grep -Eq "$verdict" <<< "$answer" && echo "$expectation")" "$expectation"
    done <<< "$cases"
}
