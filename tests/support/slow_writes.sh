# Sourced by the tests that preload the slow storage (tests/cli/slow_write.c, its path in
# $slow_write) and act while a write is under way. The storage tells that moment through a FIFO,
# so a test waits for it however loaded the machine is, never for a guessed time.

# start_slow_writer EVENTS SLOW_PATH COMMAND...: runs COMMAND in the background, its output
# discarded, with its writes to files whose path holds SLOW_PATH slowed; EVENTS becomes a new
# FIFO, held open on descriptor 7. Sets pid to the shell that waits for COMMAND.
start_slow_writer() {
    local events=$1 slow=$2
    shift 2
    rm -f "$events"
    mkfifo "$events"
    exec 7<> "$events"
    {
        GREYLIST_TEST_SLOW_PATH=$slow GREYLIST_TEST_SLOW_MARK=$events LD_PRELOAD=$slow_write \
            "$@" > /dev/null 2>&1
        local status=$?
        echo ended >&7
        exit $status
    } &
    pid=$!
}

# wait_for_write: waits until the writer started last is inside its write (event "writing",
# writer its process id) or has ended first (event "ended").
wait_for_write() {
    read -r -u 7 event writer
}
