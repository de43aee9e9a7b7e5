#!/usr/bin/env bash
# Runs the README's cron line as cron runs it (/bin/sh, cron's short PATH without /usr/sbin, no
# terminal), its paths moved into a scratch folder: the real greylist-cli, a stand-in postmap
# that writes down each call. postmap must run exactly when the table changed, and a run must
# print something (which cron mails) only when it failed or was refused. The man page must
# show the same line.
# usage: cron_line_test.sh README.md MAN_PAGE GREYLIST_CLI
set -u
readme=$1
man_page=$2
cli=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

line=$(sed -n 's/^    \(30 2 \* \* \*.*\)/\1/p' "$readme")
check "the README has one cron line" "$(echo "$line" | grep -c .)" 1
manual_line=$(MANWIDTH=1000 LC_ALL=C.UTF-8 man -l "$man_page" 2>/dev/null | sed -n 's/^ *\(30 2 \* \* \*.*\)/\1/p')
check "the man page shows the README's cron line" "$manual_line" "$line"

command=$(echo "$line" | cut -d ' ' -f 6-)
check "the cron line calls programs by full path" \
    "$(echo "$command" | grep -oE '(^|&& )(greylist-cli|postmap)' | wc -l)" 0
command=${command//\/usr\/bin\/greylist-cli/$cli}
command=${command//\/usr\/sbin\/postmap/$work/postmap}
command=${command//\/srv\/greylist/$work/srv}
command=${command//\/etc\/postfix/$work/postfix}
require_paths_within "$command" "$work" "$cli"
# Like postmap, it writes the .db a moment after the table was written (file times are as coarse
# as the kernel's clock tick).
printf '#!/bin/sh\necho "$1" >> %s/postmap-calls\nsleep 0.05\n: > "$1.db"\n' "$work" > "$work/postmap"
chmod +x "$work/postmap"
mkdir -p "$work/srv/kontakte" "$work/postfix"
lists=$work/srv/kontakte

# Each night: what changed in the contact lists, whether postmap must run, whether cron gets
# output to mail.
#   night               postmap  output
cases=$(cat <<'TABLE'
first               yes      no
unchanged           no       no
one-more-list       yes      no
unchanged           no       no
table-removed       yes      no
lists-emptied       no       yes
TABLE
)
printf 'info@example.com\r\n*@partner.example\r\n' > "$lists/kunden.kontakt"
while read -r night postmap expect_output; do
    case $night in
        one-more-list) printf '*@neu.example\r\n' > "$lists/neu.kontakt" ;;
        table-removed) rm "$work/postfix/greylist-ausnahmen" ;;
        lists-emptied) rm "$lists"/*.kontakt ;;
    esac
    rm -f "$work/postmap-calls"
    output=$(cd "$work" && env -i HOME="$work" LOGNAME=root SHELL=/bin/sh PATH=/usr/bin:/bin \
        /bin/sh -c "$command" 2>&1 < /dev/null)
    check "$night: postmap runs" "$([ -s "$work/postmap-calls" ] && echo yes || echo no)" "$postmap"
    check "$night: output for cron to mail [${output:0:200}]" "$([ -n "$output" ] && echo yes || echo no)" \
        "$expect_output"
done <<< "$cases"
check "the table holds the lists' domains" "$(cat "$work/postfix/greylist-ausnahmen")" \
    "$(printf 'example.com OK\nneu.example OK\npartner.example OK')"
finish
