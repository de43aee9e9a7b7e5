#!/usr/bin/env bash
# A fleet fed from one place, end to end with the documented blocks: greylist-cli builds the map
# into a folder that a private nginx serves on 127.0.0.1, and a private rspamd (with Redis) reads
# it over HTTP. rspamd must fetch the map, pick up a change, keep the last good map while nginx
# is down, and never see a build the guard refused. For Postfix hosts, the documented rsync loop
# must copy a changed table and leave an unchanged one alone. Everything started here is
# stopped by PID.
set -u
cli=$1
source "$(dirname "$0")/e2e_common.sh"

require_root "the servers run as their own users"
require_tools nginx rspamd redis-server python3 setpriv

make_work_folder
source "$here/rspamd_servers.sh"
served=$work/www/greylist-ausnahmen.map
nginx_pid=
trap 'stop_pid "$nginx_pid"; stop_rspamd_servers; rm -rf "$work"' EXIT

# rsync for the Postfix hosts' loop: the installed one, else Debian's unpacked.
if ! command -v rsync > /dev/null; then
    reason=$(unpack_debian_packages "$work/rsync" rsync) || skip "$reason"
    PATH=$work/rsync/usr/bin:$PATH
    LD_LIBRARY_PATH=$(unpacked_library_path "$work/rsync")
    export LD_LIBRARY_PATH
fi

mkdir -p "$work/kontakte" "$work/www"
cp "$here"/fixture/kontakte/*.kontakt "$work/kontakte/"

build_map() {
    "$cli" build --contacts "$work/kontakte" --output "$served" --format rspamd > "$work/build.log" 2>&1
}

# The documented server block with this run's port, folder and client, in a private nginx.conf.
# Every path nginx would otherwise take from the machine (logs, pid, temporary folders) is ours.
write_nginx_config() {
    local port=$1 server_block
    server_block=$("$here/doc_block.sh" "$mail_filters" fleet-nginx) || return 1
    mkdir -p "$work/nginx/temp"
    cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
user nobody nogroup;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/temp/body;
  proxy_temp_path $work/nginx/temp/proxy;
  fastcgi_temp_path $work/nginx/temp/fastcgi;
  uwsgi_temp_path $work/nginx/temp/uwsgi;
  scgi_temp_path $work/nginx/temp/scgi;
$(sed -e "s|listen 8080;|listen 127.0.0.1:$port;|" -e "s|root /var/www/greylist;|root $work/www;|" \
      -e "s|allow 192.0.2.0/24;|allow 127.0.0.1;|" <<< "$server_block")
}
CONF
}

start_nginx() {
    nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
    nginx_pid=$!
    wait_listening "$1"
}

build_map
check "greylist-cli builds the map into the served folder" "$?" 0

lock_ports
take_port nginx_port
take_port redis_port
take_port rspamd_port
write_nginx_config "$nginx_port"
check "the documented nginx server block is found" "$?" 0
start_nginx "$nginx_port"
check "nginx listens on 127.0.0.1:$nginx_port" "$?" 0
url=http://127.0.0.1:$nginx_port/greylist-ausnahmen.map
start_rspamd_with_redis fleet-multimap "$url" "multimap.conf for a fleet is"

wait_until_exempt "$rspamd_port" info@example.com
check "rspamd fetches the map over HTTP" "$?" 0
cases=$(cat <<'TABLE'
pass           info@example.com
pass           x@xn--mller-kva.de
grey           x@example.org
grey           x@neu-partner.de
TABLE
)
run_rspamd_cases "$rspamd_port"

# A change reaches rspamd at its next look.
printf 'einkauf@Neu-Partner.de\r\n' > "$work/kontakte/neu.kontakt"
build_map
wait_until_exempt "$rspamd_port" x@neu-partner.de
check "rspamd fetches the changed map" "$?" 0
cases='pass x@neu-partner.de'
run_rspamd_cases "$rspamd_port"

# A build the guard refuses (all but one list gone) writes nothing, so rspamd sees no change.
served_before=$(sha256sum < "$served")
reads=$(map_reads "$url")
rm "$work"/kontakte/kunden.kontakt "$work"/kontakte/lieferanten.kontakt
build_map
check "the guard refuses a build that loses most entries (exit 3)" "$?" 3
sleep 3
check "the refused build leaves the served map as it was" "$(sha256sum < "$served")" "$served_before"
check "rspamd reads no map after the refused build" "$(map_reads "$url")" "$reads"
cases='pass info@example.com'
run_rspamd_cases "$rspamd_port"

# nginx down: rspamd fails to fetch the map and keeps the last one it read.
stop_pid "$nginx_pid"
for _ in $(seq 1 50); do
    grep -aq "error reading $url" "$rspamd_log" && break
    sleep 0.2
done
check "rspamd fails to fetch the map while nginx is down" \
    "$(grep -aq "error reading $url" "$rspamd_log" && echo failed)" failed
cases=$(cat <<'TABLE'
pass           info@example.com
pass           x@neu-partner.de
grey           x@examp1e.com
TABLE
)
run_rspamd_cases "$rspamd_port"

# Postfix hosts: the documented rsync loop, with two host folders in place of the hosts.
mkdir -p "$work/postfix" "$work/hosts/mx1.example.net" "$work/hosts/mx2.example.net"
sync_script=$work/sync.sh
"$here/doc_block.sh" "$mail_filters" fleet-rsync |
    sed -e "s|greylist-cli build|\"\$cli\" build|" -e "s|/srv/greylist/kontakte|$work/kontakte|" \
        -e "s|/srv/greylist/postfix/|$work/postfix/|" \
        -e "s|root@\$host:/etc/postfix/|$work/hosts/\$host/|" > "$sync_script"
require_paths_within "$(cat "$sync_script")" "$work" /dev/null
run_sync() {
    cli=$cli bash "$sync_script"
}
host_table=$work/hosts/mx2.example.net/greylist-ausnahmen
run_sync
check "rsync copies the table to every host" \
    "$(cat "$work"/hosts/*/greylist-ausnahmen | grep -c '^neu-partner.de OK$')" 2
host_before=$(stat -c '%i %Y' "$host_table")
# A second later, a needless rewrite of the table would show in its time and reach the hosts.
sleep 1.1
run_sync
check "an unchanged table stays untouched on the host" "$(stat -c '%i %Y' "$host_table")" "$host_before"
printf '*@Zweiter-Partner.de\r\n' > "$work/kontakte/zwei.kontakt"
run_sync
check "a changed table is renamed into place on the host" \
    "$([ "$(stat -c %i "$host_table")" != "${host_before% *}" ] && echo renamed)" renamed
check "the host gets the changed table" "$(grep -c '^zweiter-partner.de OK$' "$host_table")" 1
finish
