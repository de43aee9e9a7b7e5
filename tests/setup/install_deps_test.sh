#!/usr/bin/env bash
# Runs scripts/install-deps.sh on a stand-in mail server: dpkg-query, apt-get and apt-cache are
# fakes in PATH over a package list in a scratch folder (apt-get carries out what it simulated,
# so an install that should have been refused shows as a lost package), the service tools
# record every call, and a stand-in mail service runs. Whatever the case, the mail service keeps
# running, Exim stays installed, no service is started, stopped or restarted, a test service the
# script installs is kept from starting at boot and no other is, and a policy-rc.d of the
# machine's own stays as it was.
set -u
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/check.sh"
work=$(mktemp -d)
mail_service=
trap '[ -n "$mail_service" ] && kill "$mail_service" 2>/dev/null; rm -rf "$work"' EXIT

fakes=$work/bin
mkdir -p "$fakes"
cat > "$fakes/dpkg-query" <<'EOF'
#!/bin/sh
# dpkg-query -W -f='${Package}\t${Status}\n' PACKAGE...
shift 2
status=0
for package in "$@"; do
    if grep -qx "$package" "$FAKE/installed"; then
        printf '%s\tinstall ok installed\n' "$package"
    else
        echo "dpkg-query: no packages found matching $package" >&2
        status=1
    fi
done
exit $status
EOF
cat > "$fakes/apt-get" <<'EOF'
#!/bin/bash
# Simulates by the rules in $FAKE/rules ("REQUESTED Remv|Inst PACKAGE"); a real install
# applies the same rules to the package list and writes down whether service starts were
# forbidden while it ran.
echo "apt-get $*" >> "$FAKE/calls"
# Whether another package manager still held the lock when apt was called.
flock -n "$PACKAGE_LOCKS" true || echo "lock held" >> "$FAKE/calls"
[ "$1" = update ] && exit 0
simulate=no
requested=()
for word in "${@:2}"; do
    case $word in
        -s) simulate=yes ;;
        -*) ;;
        *) requested+=("$word") ;;
    esac
done
for package in "${requested[@]}"; do
    echo "Inst $package (1.0 Debian:12/stable [all])"
    while read -r wanted action other; do
        [ "$wanted" = "$package" ] || continue
        echo "$action $other (1.0 Debian:12/stable [all])"
        if [ "$simulate" = no ]; then
            case $action in
                Remv) sed -i "/^$other\$/d" "$FAKE/installed" ;;
                Inst) echo "$other" >> "$FAKE/installed" ;;
            esac
        fi
    done < "$FAKE/rules"
    [ "$simulate" = no ] && echo "$package" >> "$FAKE/installed"
done
if [ "$simulate" = no ]; then
    "$POLICY_RC_D" "${requested[0]}" start > /dev/null 2>&1
    echo "policy $?" >> "$FAKE/calls"
fi
exit 0
EOF
cat > "$fakes/apt-cache" <<'EOF'
#!/bin/sh
# apt-cache show --no-all-versions PACKAGE...: the mail transports provide what Debian's do.
shift 2
for package in "$@"; do
    echo "Package: $package"
    case $package in
        postfix|exim4-daemon-light) echo "Provides: mail-transport-agent" ;;
    esac
    echo
done
EOF
for tool in systemctl service invoke-rc.d deb-systemd-invoke update-rc.d dpkg apt; do
    printf '#!/bin/sh\necho "%s $*" >> "$FAKE/services"\n' "$tool" > "$fakes/$tool"
done
chmod +x "$fakes"/*

# The stand-in for a running Exim.
(exec -a exim4 sleep 600) &
mail_service=$!

run_packages="build-essential cmake pkg-config libicu-dev libpsl-dev zlib1g-dev publicsuffix libcurl4-openssl-dev libexpat1-dev qt6-base-dev qt6-translations-l10n libgl-dev"
packaging_packages="dpkg-dev file lintian man-db"
test_packages="ccache googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth
    xdotool fonts-dejavu-core desktop-file-utils appstream swaks python3 python3-radicale xandikos
    python3-spf-engine iproute2 openssl bash-completion libdb5.3
    libsasl2-2 libnsl2 libssl3 libicu72 libgnutls30 libgnutls-dane0 libidn12 libidn2-0
    libpcre2-8-0 libcrypt1 netbase libspf2-2 libmariadb3 libldap-2.5-0 libperl5.36 libpq5
    libsqlite3-0 libpam0g"
optional_packages="postgrey redis-server rspamd nginx-light systemd"
# The service of each test service package, kept from starting at boot once installed.
declare -A service_of=([postgrey]=postgrey [redis-server]=redis-server [rspamd]=rspamd
    [nginx-light]=nginx)

# Each case: mode, packages left out of the installed list, simulation rules (";" between),
# the machine's own policy-rc.d (none, forbid, allow), whether another package manager holds
# the lock for a second as the script starts, then the expected exit status, packages that must
# be installed afterwards, and a text the output must hold ("-" for none).
#   mode  missing                  rules                                  policy lock status installed afterwards output
cases=$(cat <<'TABLE'
run   -                          -                                        none    -     0  -                          -
run   qt6-base-dev               -                                        none    -     0  qt6-base-dev               -
run   qt6-base-dev               qt6-base-dev_Remv_exim4-daemon-light     none    -     1  -                          es würde entfernt: exim4-daemon-light
run   libgl-dev                  libgl-dev_Inst_postfix                   none    -     1  -                          ein Mailserver würde installiert oder ersetzt: postfix
run   cmake                      -                                        forbid  -     0  cmake                      -
run   cmake                      -                                        allow   -     1  -                          erlaubt Dienststarts
run   cmake                      -                                        none    held  0  cmake                      Ein anderer Paketmanager (flock, PID
build -                          -                                        none    -     0  -                          -
build lintian_cmake              -                                        none    -     0  lintian_cmake              -
build dpkg-dev                   dpkg-dev_Inst_postfix                    none    -     1  -                          ein Mailserver würde installiert oder ersetzt: postfix
test  swaks_postgrey             -                                        none    -     0  swaks_postgrey             postgrey installiert, startet aber nicht beim Booten
test  redis-server_nginx-light   -                                        none    -     0  redis-server_nginx-light   nginx-light installiert, startet aber nicht beim Booten
test  swaks_postgrey             postgrey_Remv_exim4-daemon-light         none    -     0  swaks                      postgrey nicht installiert
test  rspamd_systemd             systemd_Remv_sysvinit-core               none    -     0  rspamd                     systemd nicht installiert
test  systemd                    systemd_Remv_sysvinit-core               none    -     0  -                          systemd nicht installiert
test  lintian                    lintian_Inst_exim4-daemon-light          none    -     1  -                          ein Mailserver würde installiert oder ersetzt: exim4-daemon-light
test  swaks                      -                                        none    held  0  swaks                      Ein anderer Paketmanager (flock, PID
TABLE
)

while read -r mode missing rules own_policy lock status expected_installed expected_output; do
    export FAKE=$work/case
    rm -rf "$FAKE"
    mkdir -p "$FAKE"
    : > "$FAKE/calls"
    : > "$FAKE/services"
    printf '%s\n' $run_packages $packaging_packages $test_packages $optional_packages exim4-daemon-light \
        sysvinit-core | grep -vxF -f <(echo "${missing//_/$'\n'}") > "$FAKE/installed"
    [ "$rules" = - ] || echo "${rules//_/ }" | tr ';' '\n' > "$FAKE/rules"
    touch "$FAKE/rules"
    export POLICY_RC_D=$FAKE/policy-rc.d
    case $own_policy in
        forbid) printf '#!/bin/sh\nexit 101\n' > "$POLICY_RC_D" ;;
        allow) printf '#!/bin/sh\nexit 0\n' > "$POLICY_RC_D" ;;
    esac
    [ -e "$POLICY_RC_D" ] && chmod +x "$POLICY_RC_D" && cp "$POLICY_RC_D" "$FAKE/own-policy"
    name="$mode, missing $missing, $rules, policy $own_policy, lock $lock"
    export PACKAGE_LOCKS=$FAKE/lock
    touch "$PACKAGE_LOCKS"
    holder=
    if [ "$lock" = held ]; then
        flock "$PACKAGE_LOCKS" sh -c 'until [ -e "$0" ]; do sleep 0.05; done' "$FAKE/done" &
        holder=$!
        until ! flock -n "$PACKAGE_LOCKS" true; do :; done
    fi

    : > "$FAKE/output"
    PATH="$fakes:$PATH" bash "$script" "$mode" > "$FAKE/output" 2>&1 &
    installer=$!
    if [ -n "$holder" ]; then
        # The other package manager finishes once the script says that it waits (or has ended).
        until grep -q "Ein anderer Paketmanager" "$FAKE/output" || ! kill -0 "$installer" 2>/dev/null
        do sleep 0.05; done
        touch "$FAKE/done"
        wait "$holder"
    fi
    wait "$installer"
    actual_status=$?
    output=$(cat "$FAKE/output")
    check "$name: exit status [$output]" "$actual_status" "$status"
    [ "$expected_output" = - ] || check "$name: says why [$output]" \
        "$(echo "$output" | grep -c "$expected_output")" 1
    [ "$expected_installed" = - ] || for package in ${expected_installed//_/ }; do
        check "$name: $package installed" "$(grep -cx "$package" "$FAKE/installed")" 1
    done
    check "$name: Exim stays installed" "$(grep -cx exim4-daemon-light "$FAKE/installed")" 1
    check "$name: no MTA comes in" "$(grep -cx postfix "$FAKE/installed")" 0
    check "$name: apt waited for the other package manager" "$(grep -c '^lock held' "$FAKE/calls")" 0
    # Only the test services it installed are kept from starting at boot; nothing else is asked
    # of a service tool.
    kept_from_boot=
    for package in ${missing//_/ }; do
        service=${service_of[$package]:-}
        [ -n "$service" ] && grep -qx "$package" "$FAKE/installed" &&
            kept_from_boot+="update-rc.d $service disable"$'\n'
    done
    check "$name: service tools asked only to keep new test services from boot" \
        "$(cat "$FAKE/services")" "${kept_from_boot%$'\n'}"
    check "$name: the mail service runs" "$(kill -0 "$mail_service" 2>/dev/null && echo yes)" yes
    check "$name: postfix and exim are never asked for" \
        "$(grep -cE 'install.* (postfix|exim4[^ ]*)( |$)' "$FAKE/calls")" 0
    check "$name: service starts forbidden during every install" \
        "$(grep '^policy' "$FAKE/calls" | grep -vc 'policy 101')" 0
    if [ "$missing" = - ]; then
        check "$name: apt is not called" "$(cat "$FAKE/calls")" ""
    elif grep -q '^apt-get install -y' "$FAKE/calls"; then
        check "$name: apt-get update before installing" \
            "$(grep -m1 -e '^apt-get update' -e '^apt-get install -y' "$FAKE/calls")" "apt-get update"
    elif [ -z "$(echo "${missing//_/$'\n'}" | grep -vxF -f <(printf '%s\n' $optional_packages))" ]; then
        check "$name: only optional packages refused, no apt-get update" \
            "$(grep -c '^apt-get update' "$FAKE/calls")" 0
    fi
    if [ "$own_policy" = none ]; then
        check "$name: our policy-rc.d is gone" "$([ -e "$POLICY_RC_D" ] && echo yes || echo no)" no
    else
        check "$name: the machine's policy-rc.d stays" "$(cmp -s "$POLICY_RC_D" "$FAKE/own-policy" \
            && echo same)" same
    fi
    if [ "$mode" != test ]; then
        check "$name: $mode installs no test tool" \
            "$(grep -cE '^apt-get install -y.* (swaks|postgrey|redis-server)( |$)' \
                "$FAKE/calls")" 0
    fi
done <<< "$cases"
finish
