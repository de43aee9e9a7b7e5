#!/usr/bin/env bash
# Runs every "$ greylist-cli ..." example of the README in a copy of the sample lists' folder
# (examples/) and compares what it prints with the lines shown below it, so that the examples
# work when pasted. Lines are compared sorted: explain gives them in the order the file system
# lists the files.
# usage: readme_examples_test.sh README.md EXAMPLES_FOLDER GREYLIST_CLI
set -u
readme=$1
examples=$2
cli=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$examples" "$work/examples"

# Each example: its command line, then the lines it shows, up to the next line that is not
# indented; printed as "command" NUL "shown" NUL.
examples_of() {
    awk '
        function flush() { if (command != "") printf "%s%c%s%c", command, 0, shown, 0; command = "" }
        /^    \$ greylist-cli / { flush(); command = substr($0, 7); shown = ""; next }
        command != "" && /^    / { shown = shown substr($0, 5) "\n"; next }
        { flush() }
        END { flush() }
    ' "$1"
}

count=0
while IFS= read -r -d '' command && IFS= read -r -d '' shown; do
    count=$((count + 1))
    read -r -a words <<< "${command#greylist-cli }"
    printed=$(cd "$work/examples" && LC_ALL=de_DE.UTF-8 "$cli" "${words[@]}" 2>&1)
    check "README example: $command" "$(echo "$printed" | sort)" "$(printf '%s' "$shown" | sort)"
done < <(examples_of "$readme")
check "the README has examples to run" "$([ "$count" -ge 2 ] && echo yes)" yes
finish
