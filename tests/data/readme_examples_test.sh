#!/usr/bin/env bash
# Runs every "$ greylist-cli ..." example of the README in a copy of the sample lists' folder
# (examples/) and compares what it prints with the lines shown below it, so that the examples
# work when pasted. Lines are compared sorted: explain gives them in the order the file system
# lists the files. The README's synopsis must be the one greylist-cli --help prints.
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

# The synopsis under "## greylist-cli" is the one --help prints, its wrapped lines joined.
help_synopsis=$("$cli" --help | awk '/^Aufruf:/ { on = 1; next } /^Befehle:/ { exit } on' |
    awk '/^  greylist-cli / { if (line != "") print line; line = $0; next }
         /^ +\[/ { line = line " " $0 }
         END { if (line != "") print line }' | tr -s ' ' | sed 's/^ //')
readme_synopsis=$(awk '/^## greylist-cli/ { on = 1; next } on && /^    / { print; seen = 1; next }
    on && seen { exit }' "$readme" | tr -s ' ' | sed 's/^ //')
check "the README's synopsis is greylist-cli --help's" "$readme_synopsis" "$help_synopsis"
finish
