# Sourced by the shell tests: check NAME ACTUAL EXPECTED counts and reports, and
# finish prints the closing line and sets the exit status.
failures=0
checks=0
check() {
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1: expected [${3:0:300}], got [${2:0:300}]"
        failures=$((failures + 1))
    fi
}
finish() {
    echo "$((checks - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ]
}
