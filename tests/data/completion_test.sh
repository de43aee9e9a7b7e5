#!/usr/bin/env bash
# Drives the bash completion of greylist-cli as bash does: COMP_WORDS split the way readline
# splits the line (an "=" is a word of its own), COMP_CWORD, COMP_LINE and COMP_POINT set, the
# completion function called, COMPREPLY compared. Needs the bash-completion package, whose
# helpers the completion uses and which loads it on a real system.
set -u
completion=$(realpath "$1")
helpers=/usr/share/bash-completion/bash_completion
if [ ! -r "$helpers" ]; then
    echo "bash-completion is not installed"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Mein Ordner" "$work/Meine Listen" "$work/kontakte"
touch "$work/Mein Ordner/a.kontakt" "$work/domains liste.txt" "$work/domains.txt"
cd "$work" || exit 1

# Each row, columns apart by two spaces or more: the expected COMPREPLY sorted and joined by
# "|", whether the words are paths (readline then quotes them), and the words of the line
# separated by ","; the last word is the one being completed.
#   expected                                           paths  words
cases=$(cat <<'TABLE'
build|explain|import|lint                              no     greylist-cli,
--help|--quiet|--version                               no     greylist-cli,--
--check|--contacts|--force|--format|--help|--lock-wait|--max-loss|--output|--quiet  no  greylist-cli,build,--
--force|--format                                       no     greylist-cli,build,--f
--cacert|--contacts|--force|--from|--help|--lock-wait|--max-loss|--min-messages|--name|--netrc|--quiet|--since|--timeout  no  greylist-cli,import,--
csv|ldif|maildir|mbox|plain|vcard                      no     greylist-cli,import,--from,
maildir|mbox                                           no     greylist-cli,import,--from,m
-                                                      no     greylist-cli,import,--min-messages,
Mein Ordner|Meine Listen                               yes    greylist-cli,import,--from,mbox,Mein
--contacts|--format|--help|--quiet                     no     greylist-cli,explain,--
--contacts|--help|--json|--quiet                       no     greylist-cli,lint,--
--json                                                 no     greylist-cli,lint,--j
--contacts|--help|--json|--quiet                       no     greylist-cli,-c,kontakte,lint,--
exim|postfix|rspamd|twexlist                           no     greylist-cli,build,--format,
postfix                                                no     greylist-cli,build,--format,po
exim|postfix|rspamd|twexlist                           no     greylist-cli,build,--format,=,
postfix                                                no     greylist-cli,build,--format,=,po
rspamd                                                 no     greylist-cli,build,-o,out.txt,--format,=,r
-                                                      no     greylist-cli,build,--max-loss,
-                                                      no     greylist-cli,build,--lock-wait,
Mein Ordner|Meine Listen                               yes    greylist-cli,build,-c,Mein
Mein Ordner                                            yes    greylist-cli,build,-c,Mein\ O
Mein Ordner                                            yes    greylist-cli,build,-c,"Mein O
Mein Ordner                                            yes    greylist-cli,build,--contacts,=,Mein\ O
Mein Ordner                                            yes    greylist-cli,lint,--contacts,Mein\ O
Mein Ordner/a.kontakt                                  yes    greylist-cli,build,-o,Mein\ Ordner/
domains liste.txt|domains.txt                          yes    greylist-cli,import,dom
domains liste.txt                                      yes    greylist-cli,import,domains\ l
domains liste.txt                                      yes    greylist-cli,import,'domains l
-                                                      no     greylist-cli,explain,dom
-                                                      yes    greylist-cli,build,-c,$(touch\ ran)
-                                                      yes    greylist-cli,build,-c,`touch\ ran`
-                                                      no     greylist-cli,build,dom
TABLE
)

source "$helpers"
source "$completion"
# Outside of a completion compopt cannot run; the stand-in writes down what was asked.
compopt() { options_set+=" $*"; }

while IFS=$'\t' read -r expected paths line; do
    IFS=, read -r -a COMP_WORDS <<< "$line"
    [ "${line: -1}" = , ] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=
    previous=
    for word in "${COMP_WORDS[@]}"; do
        [ -n "$COMP_LINE" ] && [ "$word" != = ] && [ "$previous" != = ] && COMP_LINE+=" "
        COMP_LINE+=$word
        previous=$word
    done
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    options_set=
    _greylist_cli greylist-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    actual=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd '|')
    check "[$COMP_LINE]" "${actual:--}" "$expected"
    if [ "$paths" = yes ]; then
        check "[$COMP_LINE] completes as file names" \
            "$([[ $options_set == *filenames* ]] && echo yes)" yes
    fi
done < <(sed -E 's/  +/\t/g' <<< "$cases")

check "a typed command substitution is not run" "$([ -e "$work/ran" ] && echo yes || echo no)" no
check "registered for greylist-cli" "$(complete -p greylist-cli)" "complete -F _greylist_cli greylist-cli"
finish
