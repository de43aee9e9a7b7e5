# Sourced by the end-to-end tests: private servers on 127.0.0.1, their ports, their stop by PID,
# the skip with a reason and the table of senders every test prints.

# Ends the test as skipped (CTest's SKIP_RETURN_CODE) with a one-line reason.
skip() {
    echo "SKIP: $*"
    exit 77
}

wait_gone() {
    for _ in $(seq 1 50); do
        kill -0 "$1" 2> /dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Stops one server we started: TERM, then KILL if it has not gone after five seconds.
stop_pid() {
    [ -n "$1" ] && kill -0 "$1" 2> /dev/null || return 0
    kill -TERM "$1"
    wait_gone "$1" || kill -KILL "$1" 2> /dev/null
}

port_is_free() {
    python3 -c 'import socket,sys
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)' "$1"
}

# Takes the lock that makes two test runs never pick the same port; held until release_ports,
# which the caller runs once its servers listen (Postfix binds with SO_REUSEPORT and would share).
lock_ports() {
    exec 9> /tmp/greylist-e2e-ports.lock
    flock 9
    ports_taken=" "
}

release_ports() {
    flock -u 9
}

# take_port NAME: sets NAME to a free port of 127.0.0.1 not handed out before in this run.
take_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        [[ $ports_taken == *" $port "* ]] && continue
        port_is_free "$port" && break
    done
    ports_taken+="$port "
    printf -v "$1" '%s' "$port"
}

wait_listening() {
    for _ in $(seq 1 "${2:-100}"); do
        (exec 3<> "/dev/tcp/127.0.0.1/$1") 2> /dev/null && return 0
        sleep 0.1
    done
    return 1
}

# greets_with_token PORT TOKEN: whether the SMTP listener on PORT is ours: its banner carries
# this run's TOKEN. Where $smtp_proxy_client is set the listener expects the PROXY protocol, and
# is told of that client first.
greets_with_token() {
    python3 -c 'import socket,sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
if sys.argv[3]:
    s.sendall(f"PROXY TCP4 {sys.argv[3]} 127.0.0.1 40000 25\r\n".encode())
banner = s.recv(512).decode()
sys.exit(0 if sys.argv[2] in banner else 1)' "$1" "$2" "${smtp_proxy_client:-}"
}

# The table every test prints: sender, expectation, the server's answer. Padded by characters,
# not bytes, so rows with umlauts line up.
print_table_head() {
    print_table_row "sender" "expected" "server's answer"
}

print_table_row() {
    local LC_ALL=C.UTF-8
    local sender_pad expected_pad
    printf -v sender_pad '%*s' $((${#1} < 42 ? 42 - ${#1} : 0)) ''
    printf -v expected_pad '%*s' $((${#2} < 10 ? 10 - ${#2} : 0)) ''
    echo "$1$sender_pad $2$expected_pad $3"
}
