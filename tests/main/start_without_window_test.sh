#!/usr/bin/env bash
# The program answers --help and --version in German without a window, and, without a display,
# says in German that it needs one and names greylist-cli, instead of Qt's English abort.
set -u
program=$1
source "$(dirname "$0")/../support/check.sh"
without_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

# options | exit status | a line of standard output (a pattern; empty: none) | of standard error
while IFS='|' read -r options status out err; do
    actual_out=$("${without_display[@]}" "$program" $options 2> "${TMPDIR:-/tmp}/err.$$")
    actual_status=$?
    actual_err=$(cat "${TMPDIR:-/tmp}/err.$$")
    rm -f "${TMPDIR:-/tmp}/err.$$"
    check "$options: exit status" "$actual_status" "$status"
    if [ -n "$out" ]; then
        check "$options: output" "$(grep -cE -- "$out" <<< "$actual_out")" 1
    else
        check "$options: no output" "$actual_out" ""
    fi
    if [ -n "$err" ]; then
        check "$options: errors" "$(grep -cF -- "$err" <<< "$actual_err")" 1
    else
        check "$options: no errors" "$actual_err" ""
    fi
done << 'ROWS'
--help|0|^Aufruf: greylist |
-h|0|^Aufruf: greylist |
--version|0|^greylist [0-9.]+$|
|1||Ohne Fenster tut greylist-cli dasselbe.
ROWS
finish
