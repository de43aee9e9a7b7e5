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
# require_paths_within COMMAND ALLOWED...: stops the test, failed, when COMMAND names an
# absolute path that starts with none of ALLOWED, so that a command taken from the
# documentation never reaches the machine's own files.
require_paths_within() {
    local command=$1 outside
    shift
    outside=$(echo "$command" | grep -oE '(^|[ =])/[^ ;&|}]+' | sed 's/^[ =]//' | while read -r path; do
        local allowed=no prefix
        for prefix in "$@"; do
            [[ $path == "$prefix"* ]] && allowed=yes
        done
        [ "$allowed" = yes ] || echo "$path"
    done)
    check "every path of the command is the test's own [$outside]" "$outside" ""
    [ -z "$outside" ] || { finish; exit 1; }
}
