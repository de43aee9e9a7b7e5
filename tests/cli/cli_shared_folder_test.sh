#!/usr/bin/env bash
# The real greylist-cli run by root against folders a second local user ("nobody", a member of
# their group) may write: a contact list, an import source or a Maildir path she turned into a
# link, a whitelist she made first in a 1777 folder, a file of root's she renamed into a
# backup's name. Nothing she chose is read or written, and each refusal names her and why. Then
# a disk that fails under an in-place write: the previous bytes are in the file or in a backup
# the error names, which the next run puts back.
set -u
cli=$1
slow_write=$2
fail_after_first_write=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/check.sh"
source "$(dirname "$0")/../support/slow_writes.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: acting as another local user needs root"
    exit 0
fi
if ldd "$cli" | grep -q libasan; then
    echo "SKIP: faults are preloaded, which AddressSanitizer's runtime does not allow"
    exit 0
fi
chmod 755 "$work"
as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
shared_folder() { mkdir "$1"; chgrp 65534 "$1"; chmod "$2" "$1"; }
same() { cmp -s "$1" "$2" && echo same || echo differs; }
refused() { echo "die Verknüpfung $1 gehört nobody, und in ihr Verzeichnis dürfen auch andere schreiben"; }

# What only root may read: a secret in a folder of root's alone, and a Maildir there.
mkdir -m 0700 "$work/root-only"
printf '*@relay.example:sup3rsecretpw\r\n' > "$work/root-only/secret"
chmod 0600 "$work/root-only/secret"
mkdir -p "$work/root-only/Maildir/cur" "$work/root-only/Maildir/new"
for i in 1 2; do
    printf 'From: root@example.org\r\nTo: private@hidden.example\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\nx\r\n' \
        > "$work/root-only/Maildir/cur/$i.host:2,S"
done
mkdir "$work/kontakte"
printf 'anna@a.example\r\n' > "$work/kontakte/a.kontakt"

## 1. A contact list she made a link, in a shared 2775 contact folder
shared_folder "$work/shared-kontakte" 2775
printf 'anna@a.example\r\n' > "$work/shared-kontakte/a.kontakt"
as_other ln -s "$work/root-only/secret" "$work/shared-kontakte/geheim.kontakt"
link="$work/shared-kontakte/geheim.kontakt"
for command in build lint explain; do
    case $command in
        build) out=$($cli build -c "$work/shared-kontakte" -o "$work/list-link.txt" 2>&1) ;;
        lint) out=$($cli lint -c "$work/shared-kontakte" 2>&1) ;;
        explain) out=$($cli explain relay.example -c "$work/shared-kontakte" 2>&1) ;;
    esac
    status=$?
    check "planted list link, $command: refused" "$status" 1
    check "planted list link, $command: the secret shown nowhere" "$(echo "$out" | grep -c sup3rsecretpw)" 0
    check "planted list link, $command: named with its owner" \
        "$(echo "$out" | grep -c "Datei $link kann nicht geöffnet werden: $(refused "$link")")" 1
done
check "planted list link: no whitelist written" "$(ls "$work/list-link.txt" 2>/dev/null)" ""
# Root's own link there is root's choice.
ln -s "$work/kontakte/a.kontakt" "$work/shared-kontakte/eigen.kontakt"
rm "$link"
$cli build -c "$work/shared-kontakte" -o "$work/list-link.txt" > /dev/null 2>&1
check "root's own list link in the shared folder: followed" "$?" 0

## 2. Import sources she made links: a domain list, and a folder of a Maildir path
shared_folder "$work/quellen" 2775
as_other ln -s "$work/root-only/secret" "$work/quellen/domains.txt"
err=$($cli import "$work/quellen/domains.txt" -c "$work/kontakte" 2>&1 >/dev/null)
check "linked import source: refused" "$?" 1
check "linked import source: named with its owner" \
    "$(echo "$err" | grep -c "$(refused "$work/quellen/domains.txt")")" 1
check "linked import source: the secret in no list" "$(cat "$work"/kontakte/* | grep -c sup3rsecretpw)" 0
as_other ln -s "$work/root-only" "$work/quellen/x"
err=$($cli import "$work/quellen/x/Maildir" -c "$work/kontakte" 2>&1 >/dev/null)
check "Maildir behind a linked folder: refused" "$?" 1
check "Maildir behind a linked folder: named with its owner" \
    "$(echo "$err" | grep -c "$(refused "$work/quellen/x")")" 1
check "Maildir behind a linked folder: no recipient in any list" \
    "$(cat "$work"/kontakte/* | grep -c private@hidden)" 0
ln -s "$work/root-only" "$work/quellen/eigen"
$cli import "$work/quellen/eigen/Maildir" -c "$work/kontakte" > /dev/null 2>&1
check "Maildir behind root's own link: read" "$(cat "$work"/kontakte/* | grep -c private@hidden)" 1

## 4. A whitelist she made first in a 1777 output folder
mkdir -m 1777 "$work/tmp-out"
as_other sh -c "printf '*@hers.example\r\n' > '$work/tmp-out/twexlist.txt'; chmod 0666 '$work/tmp-out/twexlist.txt'"
cp "$work/tmp-out/twexlist.txt" "$work/hers"
err=$($cli build -c "$work/kontakte" -o "$work/tmp-out/twexlist.txt" --force 2>&1 >/dev/null)
check "her file in a 1777 folder: refused" "$?" 1
check "her file in a 1777 folder: says why" "$err" \
    "Datei $work/tmp-out/twexlist.txt kann nicht erstellt werden: die Datei gehört nobody, und in ihr Verzeichnis dürfen auch andere schreiben."
check "her file in a 1777 folder: untouched and still hers" \
    "$(same "$work/tmp-out/twexlist.txt" "$work/hers") $(stat -c %U "$work/tmp-out/twexlist.txt")" "same nobody"
rm "$work/tmp-out/twexlist.txt"
$cli build -c "$work/kontakte" -o "$work/tmp-out/twexlist.txt" > /dev/null 2>&1
check "root's own file in a 1777 folder: written, root's" \
    "$?: $(stat -c '%U %a' "$work/tmp-out/twexlist.txt")" "0: root 644"

## 5. A file of root's that she renamed into a backup's name beside a hard-linked table
mkdir "$work/many"
for i in $(seq 1 20); do seq 1 10000 | sed "s/.*/u@d$i-&.example/" > "$work/many/$i.kontakt"; done
printf '*@old.example\r\n' > "$work/previous"
output_folder() {
    rm -rf "$1"; shared_folder "$1" 0770
    cp "$work/previous" "$1/twexlist.txt"; chmod 0644 "$1/twexlist.txt"
    ln "$1/twexlist.txt" "$1/second-name.txt"
}
# A build of the many lists into folder/twexlist.txt killed while it writes the file itself.
killed_write() {
    start_slow_writer "$work/events" "$1/twexlist.txt" \
        "$cli" build -c "$work/many" -o "$1/twexlist.txt" --force
    wait_for_write
    check "a build into $1: killed inside its write" "$event" writing
    sleep 0.1
    [ "$event" = writing ] && kill -KILL "$writer"
    wait "$pid" 2>/dev/null
}
# Each row: how the file under the backup's name came to be (its owner and mode).
for row in "root 600 ours" "root 660 renamed" "nobody 600 renamed" "root 600 two-links"; do
    read -r owner mode kind <<< "$row"
    out="$work/table"
    output_folder "$out"
    killed_write "$out"
    backup=$(find "$out" -maxdepth 1 -name '.*.bak*')
    if [ "$kind" != ours ]; then
        # Her work: the bytes of a backup, in a file of the owner and mode of the row, renamed in.
        cp "$backup" "$out/notes"; rm "$backup"
        chown "$owner" "$out/notes"; chmod "$mode" "$out/notes"
        [ "$kind" = two-links ] && ln "$out/notes" "$out/notes-too"
        as_other mv "$out/notes" "$backup"
    fi
    err=$($cli build -c "$work/kontakte" -o "$out/twexlist.txt" 2>&1 >/dev/null)
    if [ "$kind" = ours ]; then
        check "backup of ours: put back" "$(same "$out/twexlist.txt" "$work/previous")" same
    else
        check "backup $owner $mode $kind: not put back" "$(same "$out/twexlist.txt" "$work/previous")" differs
        check "backup $owner $mode $kind: left where it lies" "$([ -f "$backup" ] && echo kept)" kept
        check "backup $owner $mode $kind: named" \
            "$(echo "$err" | grep -c "$backup ist keine Sicherung dieses Programms")" 1
    fi
done

## 6. A disk that fails under an in-place write after its first piece, the put-back included
mkdir "$work/half"
for i in $(seq 1 11); do cp "$work/many/$i.kontakt" "$work/half/"; done
"$cli" build -c "$work/many" -o - > "$work/many.expected" 2>/dev/null
# Each row: the previous whitelist, the lists of the new one, the name written through.
for row in "previous many twexlist.txt" "previous many second-name.txt" \
    "many.expected half twexlist.txt" "many.expected half second-name.txt"; do
    read -r before lists name <<< "$row"
    out="$work/failing"
    cp "$work/$before" "$work/previous.row"
    rm -rf "$out"; shared_folder "$out" 0770
    cp "$work/previous.row" "$out/twexlist.txt"; chmod 0644 "$out/twexlist.txt"
    ln "$out/twexlist.txt" "$out/second-name.txt"
    err=$(GREYLIST_TEST_FAIL_PATH="$out/$name" LD_PRELOAD=$fail_after_first_write \
        "$cli" build -c "$work/$lists" -o "$out/$name" --force 2>&1 >/dev/null)
    status=$?
    backup=$(find "$out" -maxdepth 1 -name '.*.bak*')
    check "failing disk, $row: exit" "$status" 1
    check "failing disk, $row: the backup stays" "$(echo "$backup" | grep -c bak)" 1
    check "failing disk, $row: named with its path and the cause" "$(echo "$err" | tail -1)" \
        "Sicherung $backup kann nicht zurückgeschrieben werden: Eingabe-/Ausgabefehler."
    check "failing disk, $row: the backup ends in the previous bytes" \
        "$(tail -c "$(stat -c %s "$work/previous.row")" "$backup" | cmp -s - "$work/previous.row" && echo yes)" yes
    # The next run on that file, with a sound disk, puts them back before anything reads it.
    "$cli" build -c "$work/kontakte" -o "$out/$name" > /dev/null 2>&1
    check "failing disk, $row: the next run puts the previous bytes back" \
        "$(same "$out/second-name.txt" "$work/previous.row") $(find "$out" -name '.*.bak*' | wc -l)" "same 0"
done

finish
