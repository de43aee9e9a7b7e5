#!/usr/bin/env bash
# Times greylist-cli build side by side with cat over the same files (the I/O floor), with a
# coreutils pipeline doing the same job and, when given, with an earlier greylist-cli (the
# baseline), on a generated folder of repeated domains and on one of a million distinct domains
# (a third with umlauts); then greylist-cli lint against build. Each run writes a new file.
# hyperfine runs one command ten times, then the next; on a shared machine whose speed drifts,
# the interleaved rounds at the end (cat, build, baseline, in turn) give the steadier ratios.
# Needs: hyperfine, GNU time, python3.
# usage: bench/compare.sh [BUILD_DIR] [BASELINE_CLI]   (Release builds; default build-rel)
set -euo pipefail
cd "$(dirname "$0")/.."
# SKIP_HYPERFINE=1 runs the interleaved rounds alone (ROUNDS of them, default 11).
build=${1:-build-rel}
baseline=${2:-}
cli="$PWD/$build/bin/greylist-cli"
data=bench/data
[ -d "$data/repeated" ] || python3 bench/generate_contacts.py "$data/repeated"
[ -d "$data/distinct" ] || python3 bench/generate_contacts.py "$data/distinct" --distinct

pipeline='cat DIR/*.kontakt | tr -d "\r" | sed -n -e "/^\*@/{p;d}" -e "s/^[^@]*@/*@/p" | tr A-Z a-z | sort -f -u > OUT'
for kind in repeated distinct; do
    [ "${SKIP_HYPERFINE:-0}" = 1 ] && break
    dir="$data/$kind"
    out="$data/$kind-out.txt"
    echo "== $kind: $(ls "$dir" | wc -l) lists, $(cat "$dir"/*.kontakt | wc -l) lines, $(du -sh "$dir" | cut -f1)"
    commands=(-n cat "cat $dir/*.kontakt > /dev/null"
              -n greylist-cli "$cli build --contacts $dir --output $out > /dev/null")
    if [ -n "$baseline" ]; then
        commands+=(-n baseline "$baseline build --contacts $dir --output $out > /dev/null")
    fi
    commands+=(-n lint "$cli lint --contacts $dir > /dev/null || true"
               -n coreutils "$(echo "$pipeline" | sed "s|DIR|$dir|; s|OUT|$out|")")
    hyperfine --warmup 2 --runs 10 --prepare "rm -f $out" --export-markdown "$data/$kind.md" \
        "${commands[@]}"
    for program in "$cli" $baseline; do
        rm -f "$out"
        /usr/bin/time -f "$program build: peak memory %M KB" \
            "$program" build --contacts "$dir" --output "$out" > /dev/null
    done
    /usr/bin/time -f "lint: peak memory %M KB" "$cli" lint --contacts "$dir" > /dev/null || true
done

# Medians of interleaved rounds: each round runs cat, then each command with this build and the
# baseline in turn. Wall time and CPU time (user + system, which holds steadier than wall time
# on a shared machine) of each; the load average is printed before and after.
rounds=${ROUNDS:-11}
median() { sort -n | sed -n "$(( (rounds + 1) / 2 ))p"; }
# Runs a command once; appends "wall-ms cpu-ms peak-KB" to the file named first.
measure() {
    local record=$1; shift
    /usr/bin/time -f "%e %U %S %M" -o /tmp/greylist-bench-time sh -c "$*" > /dev/null 2>&1 || true
    tail -1 /tmp/greylist-bench-time |
        awk '{ printf "%d %d %d\n", $1 * 1000, ($2 + $3) * 1000, $4 }' >> "$record"
}
runs=(cat "build -q" build "build -q --format postfix" "build -q --format rspamd" lint)
for kind in repeated distinct; do
    dir="$data/$kind"
    out="$data/$kind-out.txt"
    echo "== $kind, interleaved medians of $rounds rounds (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
    records=$(mktemp -d)
    for _ in $(seq "$rounds"); do
        measure "$records/0" "cat $dir/*.kontakt"
        for i in $(seq 1 $(( ${#runs[@]} - 1 ))); do
            for program in "$cli" $baseline; do
                tag=$([ "$program" = "$cli" ] && echo new || echo baseline)
                case ${runs[$i]} in
                    lint) measure "$records/$i-$tag" "$program lint --contacts $dir" ;;
                    *) measure "$records/$i-$tag" "rm -f $out; $program ${runs[$i]} --contacts $dir --output $out" ;;
                esac
            done
        done
    done
    cat_cpu=$(cut -d' ' -f2 "$records/0" | median)
    echo "cat: wall $(cut -d' ' -f1 "$records/0" | median) ms, CPU $cat_cpu ms"
    for i in $(seq 1 $(( ${#runs[@]} - 1 ))); do
        for record in "$records/$i-"*; do
            cpu=$(cut -d' ' -f2 "$record" | median)
            quick_cpu=$(cut -d' ' -f2 "$records/1-${record##*-}" | median)  # the same program's
            printf '%s (%s): wall %s ms, CPU %s ms (%s times cat, %s times build -q), peak %s KB\n' \
                "${runs[$i]}" "${record##*-}" "$(cut -d' ' -f1 "$record" | median)" "$cpu" \
                "$(python3 -c "print(f'{$cpu / max($cat_cpu, 1):.2f}')")" \
                "$(python3 -c "print(f'{$cpu / max($quick_cpu, 1):.2f}')")" \
                "$(cut -d' ' -f3 "$record" | sort -n | tail -1)"
        done
    done
    rm -rf "$records" /tmp/greylist-bench-time
    echo "   (load average after: $(cut -d' ' -f1-3 /proc/loadavg))"
done
