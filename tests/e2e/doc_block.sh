#!/usr/bin/env bash
# doc_block.sh DOCUMENT NAME: prints the indented code block that follows the line
# "<!-- e2e:NAME -->" in DOCUMENT, without its indent. The tests run the documented set-ups as
# they stand, so the documentation cannot drift from what is tested. Exit 1 if there is none.
exec awk -v marker="<!-- e2e:$2 -->" '
    $0 == marker { found = 1; next }
    !found { next }
    /^    / { printf "%s%s\n", blanks, substr($0, 5); blanks = ""; printed = 1; next }
    /^$/ { if (printed) blanks = blanks "\n"; next }
    { exit }
    END { exit printed ? 0 : 1 }
' "$1"
