#!/usr/bin/env bash
# The real greylist-cli against what a killed in-place write leaves and what another local user
# plants to look like it (tests run as root; the other user is "nobody", a member of the output
# folder's group). A backup goes back only where it proves that it was taken for an interrupted
# write of exactly that file; everything else stays where it lies, is named on stderr, and the
# whitelist keeps its bytes and its mode. A link planted as a folder of the path is refused.
set -u
cli=$1
slow_write=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/check.sh"
source "$(dirname "$0")/../support/slow_writes.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: acting as another local user needs root"
    exit 0
fi
if ldd "$cli" | grep -q libasan; then
    echo "SKIP: the slow storage is preloaded, which AddressSanitizer's runtime does not allow"
    exit 0
fi
chmod 755 "$work"
as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
hex16() { od -An -N8 -tx1 /dev/urandom | tr -d ' \n'; }
backups() { find "$1" -maxdepth 1 -name '.*.bak*' | wc -l; }
leftovers() { find "$1" -maxdepth 1 \( -name '.*.tmp*' -o -name '.*.bak*' \) | wc -l; }
same() { cmp -s "$1" "$2" && echo same || echo differs; }

mkdir "$work/kontakte" "$work/many" "$work/few"
for i in $(seq 1 200); do printf 'user@domain%d.example\r\n' "$i"; done > "$work/kontakte/a.kontakt"
for i in $(seq 1 20); do
    seq 1 10000 | sed "s/.*/u@d$i-&.example/" > "$work/many/$i.kontakt"
done
printf 'x@y.example\r\n' > "$work/few/a.kontakt"
"$cli" build -c "$work/kontakte" -o - > "$work/kontakte.expected" 2>/dev/null
"$cli" build -c "$work/many" -o - > "$work/many.expected" 2>/dev/null
printf '*@old.example\r\n' > "$work/previous"

# A folder the group "nobody" may write (no sticky bit) holding root's whitelist, 0644, with a
# second name (so that it is written in place).
output_folder() {
    rm -rf "$1"
    mkdir -m 0770 "$1"
    chgrp 65534 "$1"
    cp "$2" "$1/twexlist.txt"
    chmod 0644 "$1/twexlist.txt"
    ln "$1/twexlist.txt" "$1/second-name.txt"
}

## High: a renamed file is published as the whitelist
for run in build "build -q" "build --check" "build of other lists, in place"; do
    out="$work/published"
    output_folder "$out" "$work/kontakte.expected"
    printf 'root:secret\n' > "$out/secret.txt"
    chmod 0600 "$out/secret.txt"
    planted="$out/.twexlist.txt.bak$(hex16)"
    as_other mv "$out/secret.txt" "$planted"
    case $run in
        build) err=$("$cli" build -c "$work/kontakte" -o "$out/twexlist.txt" 2>&1 >/dev/null) ;;
        "build -q") err=$("$cli" build -q -c "$work/kontakte" -o "$out/twexlist.txt" 2>&1 >/dev/null) ;;
        "build --check") err=$("$cli" build --check -c "$work/kontakte" -o "$out/twexlist.txt" 2>&1 >/dev/null) ;;
        *) err=$("$cli" build --force -c "$work/many" -o "$out/twexlist.txt" 2>&1 >/dev/null) ;;
    esac
    expected="$work/kontakte.expected"
    [ "$run" = "build of other lists, in place" ] && expected="$work/many.expected"
    check "renamed secret, $run: the whitelist's bytes" "$(same "$out/second-name.txt" "$expected")" same
    check "renamed secret, $run: its mode" "$(stat -c %a "$out/twexlist.txt")" 644
    check "renamed secret, $run: left where it lies" "$(cat "$planted" 2>/dev/null)" "root:secret"
    check "renamed secret, $run: named on stderr" \
        "$(echo "$err" | grep -c "$planted ist keine Sicherung dieses Programms")" 1
done

## High: stale backups of a killed in-place write go back into no file that has moved on
# Starts a slow build of the many lists into folder/name and kills it after delay seconds of
# writing the file itself; sets torn to a copy of what it left.
killed_write() {
    local folder=$1 name=$2 delay=$3
    start_slow_writer "$work/events" "$folder/$name" \
        "$cli" build -c "$work/many" -o "$folder/$name" --force
    kill_while_writing "$delay" "build into $name"
    cp "$folder/$name" "$work/torn"
}
# Kills the writer started last after delay seconds inside its write.
kill_while_writing() {
    wait_for_write
    check "$2: killed inside its write" "$event" writing
    sleep "$1"
    [ "$event" = writing ] && kill -KILL "$writer"
    wait "$pid" 2>/dev/null
}
out="$work/stale"
for change in "copied over in place" "replaced by another file" \
    "written to the end through its other name" "--check"; do
    output_folder "$out" "$work/previous"
    killed_write "$out" twexlist.txt 0.1
    check "stale backup, $change: the write was killed with the file torn" \
        "$(same "$out/twexlist.txt" "$work/previous") $(backups "$out")" "differs 1"
    backup=$(find "$out" -maxdepth 1 -name '.*.bak*')
    kept=$(md5sum < "$backup")
    note="passt nicht zum jetzigen Inhalt"
    expected="$work/kontakte.expected"
    case $change in
        "copied over in place") cp "$work/kontakte.expected" "$out/twexlist.txt" ;;
        "replaced by another file")
            cp "$work/kontakte.expected" "$out/new.txt"; chmod 0644 "$out/new.txt"
            mv "$out/new.txt" "$out/twexlist.txt"
            note="gehört nicht zur jetzigen Datei" ;;
        "written to the end through its other name")
            "$cli" build --force -c "$work/kontakte" -o "$out/second-name.txt" > /dev/null 2>&1 ;;
        --check) expected="$work/torn"; note="würde aus der Sicherung $backup wiederhergestellt" ;;
    esac
    if [ "$change" = --check ]; then
        err=$("$cli" build --check -c "$work/kontakte" -o "$out/twexlist.txt" 2>&1 \
            >"$work/check.out")
        # It compares with what a run would compare with: the bytes it would put back.
        check "stale backup, --check: the entries that would go are the previous ones" \
            "$(grep '^- ' "$work/check.out")" "- *@old.example"
    else
        err=$("$cli" build -c "$work/kontakte" -o "$out/twexlist.txt" 2>&1 >/dev/null)
    fi
    check "stale backup, $change: the file's bytes" "$(same "$out/twexlist.txt" "$expected")" same
    check "stale backup, $change: its mode" "$(stat -c %a "$out/twexlist.txt")" 644
    check "stale backup, $change: the backup stays as it was" \
        "$(md5sum < "$backup" 2>/dev/null)" "$kept"
    check "stale backup, $change: named on stderr" "$(echo "$err" | grep -c -- "$note")" 1
done

## A write killed outright at several points, through either name, is still put back
for name in twexlist.txt second-name.txt; do
    for delay in 0 0.05 0.15; do
        output_folder "$out" "$work/previous"
        killed_write "$out" "$name" "$delay"
        torn=$(same "$out/$name" "$work/previous")
        # A run that does not write (the guard keeps the file): only the put-back changes it.
        err=$("$cli" build -c "$work/few" -o "$out/$name" 2>&1 >/dev/null)
        check "KILL via $name after ${delay}s: the previous bytes are back through both names" \
            "$(same "$out/twexlist.txt" "$work/previous") $(same "$out/second-name.txt" "$work/previous")" \
            "same same"
        check "KILL via $name after ${delay}s: its mode" "$(stat -c %a "$out/twexlist.txt")" 644
        check "KILL via $name after ${delay}s: nothing left beside it" "$(leftovers "$out")" 0
        [ "$torn" = differs ] && check "KILL via $name after ${delay}s: the put-back is named" \
            "$(echo "$err" | grep -c "aus der Sicherung .*bak.* wiederhergestellt")" 1
    done
done

## A put-back that cannot be written names the backup and the cause, and can be done later
output_folder "$out" "$work/previous"
killed_write "$out" twexlist.txt 0.1
backup=$(find "$out" -maxdepth 1 -name '.*.bak*')
err=$( (ulimit -f 4; "$cli" build -c "$work/few" -o "$out/twexlist.txt" 2>&1 >/dev/null) ); status=$?
check "put-back beyond the file size limit: exit" "$status" 1
check "put-back beyond the file size limit: message" "$(echo "$err" | tail -1)" \
    "Sicherung $backup kann nicht zurückgeschrieben werden: Datei zu groß."
"$cli" build -c "$work/few" -o "$out/twexlist.txt" > /dev/null 2>&1
check "put-back beyond the file size limit: the next run puts it back" \
    "$(same "$out/twexlist.txt" "$work/previous") $(leftovers "$out")" "same 0"

## A planted backup of 1 TB stops no run
output_folder "$out" "$work/kontakte.expected"
planted="$out/.twexlist.txt.bak$(hex16)"
truncate -s 1T "$planted"
err=$("$cli" build -c "$work/kontakte" -o "$out/twexlist.txt" 2>&1 >/dev/null); status=$?
check "planted 1 TB backup: exit" "$status" 0
check "planted 1 TB backup: named" "$(echo "$err" | grep -c "$planted ist keine Sicherung")" 1
check "planted 1 TB backup: left where it lies" "$(stat -c %s "$planted")" 1099511627776
rm -f "$planted"

## High: a link planted as a folder of the path is not followed
mkdir "$work/protected"
printf '%s' "root:secret" > "$work/protected/twexlist.txt"
chmod 0600 "$work/protected/twexlist.txt"
printf 'neu\r\n' > "$work/neu.txt"
for mode in 1777 0777 0775; do
    shared="$work/shared-$mode"
    mkdir "$shared"; chmod "$mode" "$shared"; chgrp 65534 "$shared"
    as_other ln -s "$work/protected" "$shared/out"
    err=$("$cli" build -c "$work/kontakte" -o "$shared/out/twexlist.txt" --force 2>&1 >/dev/null)
    status=$?
    check "folder link in a $mode folder: build refused" "$status: $err" \
        "1: Datei $shared/out/twexlist.txt kann nicht erstellt werden: die Verknüpfung $shared/out gehört nobody, und in ihr Verzeichnis dürfen auch andere schreiben."
    "$cli" import "$work/neu.txt" -c "$shared/out" > /dev/null 2>&1
    check "folder link in a $mode folder: import refused" "$?" 1
    check "folder link in a $mode folder: the file behind it untouched" \
        "$(cat "$work/protected/twexlist.txt") $(stat -c %a "$work/protected/twexlist.txt")" \
        "root:secret 600"
    check "folder link in a $mode folder: nothing created behind it" \
        "$(ls -A "$work/protected" | wc -l)" 1
done

## Medium: a contact list torn by a killed in-place import is put right before it is read
for reader in build lint; do
    lists="$work/imported"
    rm -rf "$lists"; mkdir "$lists"
    cp "$work/kontakte/a.kontakt" "$lists/liste.kontakt"
    ln "$lists/liste.kontakt" "$work/liste-second-name"
    seq 1 300000 | sed 's/.*/u&@import.example/' > "$work/liste.txt"
    start_slow_writer "$work/events" "$lists/liste.kontakt" \
        "$cli" import "$work/liste.txt" -c "$lists"
    kill_while_writing 0.1 "import before $reader"
    check "killed import, then $reader: the list was torn" \
        "$(same "$lists/liste.kontakt" "$work/kontakte/a.kontakt")" differs
    case $reader in
        build) "$cli" build -c "$lists" -o - > "$work/read" 2>/dev/null
               check "killed import, then build: the whitelist of the list before the import" \
                   "$(same "$work/read" "$work/kontakte.expected")" same ;;
        lint) "$cli" lint -c "$lists" > "$work/read" 2>&1
              check "killed import, then lint: no finding of a torn list" \
                  "$(grep -c "import.example" "$work/read")" 0 ;;
    esac
    check "killed import, then $reader: the list is whole again" \
        "$(same "$work/liste-second-name" "$work/kontakte/a.kontakt") $(leftovers "$lists")" "same 0"
    rm -f "$work/liste-second-name"
done

finish
