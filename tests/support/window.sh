# Sourced by the tests that start the real window under X: wait_for_window TITLE prints the id
# of the first window of that title (nothing after 10 s); wait_for_file FILE waits up to 5 s for
# FILE to exist and hold something.
wait_for_window() {
    local window=""
    for _ in $(seq 1 100); do
        window=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    echo "$window"
}
wait_for_file() {
    for _ in $(seq 1 50); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
