#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing (run as root):
#   install-deps.sh build  what building the programs and their Debian packages needs;
#   install-deps.sh run    what building and running the window needs;
#   install-deps.sh test   both, plus the tools of the tests and the test services.
# It never harms the host: every group of packages is first simulated, and a group whose
# installation would remove an installed package or bring in a mail transport is refused.
# Service starts are forbidden while apt runs, so no service is started, stopped or restarted;
# a test service (postgrey, redis, rspamd, nginx) this script installs is not left to start at
# boot (the tests run their own), and systemd and the test services are left out, with a note,
# where they would conflict with what is installed. Postfix, Exim and policyd-spf (which depends
# on Postfix) are never installed: the end-to-end tests run them from packages unpacked into a
# scratch folder. While another package manager holds apt's or dpkg's lock (an unattended
# upgrade on a fresh machine), it says so and waits.
set -euo pipefail
mode=${1:-run}

build_packages=(
    build-essential cmake pkg-config
    libicu-dev libpsl-dev zlib1g-dev publicsuffix libcurl4-openssl-dev libexpat1-dev
    qt6-base-dev qt6-translations-l10n libgl-dev
)
packaging_packages=(dpkg-dev file lintian man-db)
test_packages=(
    ccache googletest libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth xdotool fonts-dejavu-core desktop-file-utils appstream
    swaks python3
    # Address-book servers that the CardDAV tests run as their own processes.
    python3-radicale xandikos
    # policyd-spf's engine (its program is unpacked: its package depends on Postfix), the
    # private network the SPF tests run in, and their DKIM signatures.
    python3-spf-engine iproute2 openssl
    bash-completion
    # What the unpacked Postfix and Exim (light, and heavy with SPF) link to, besides their own
    # packages.
    libdb5.3 libsasl2-2 libnsl2 libssl3 libicu72 libgnutls30 libgnutls-dane0 libidn12
    libidn2-0 libpcre2-8-0 libcrypt1 netbase
    libspf2-2 libmariadb3 libldap-2.5-0 libperl5.36 libpq5 libsqlite3-0 libpam0g
)
# Each installed only where it conflicts with nothing installed; the tests that need one
# skip without it.
optional_packages=(postgrey redis-server rspamd nginx-light systemd)
# The service each test service package brings, by package.
declare -A service_of=([postgrey]=postgrey [redis-server]=redis-server [rspamd]=rspamd
    [nginx-light]=nginx)

# Where invoke-rc.d and deb-systemd-invoke ask whether a service may be started.
policy=${POLICY_RC_D:-/usr/sbin/policy-rc.d}
# The locks apt and dpkg take while they change the machine.
package_locks=${PACKAGE_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock
    /var/lib/apt/lists/lock /var/cache/apt/archives/lock}

case $mode in
    build) wanted=("${build_packages[@]}" "${packaging_packages[@]}") ;;
    run) wanted=("${build_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${packaging_packages[@]}" "${test_packages[@]}") ;;
    *) echo "Aufruf: install-deps.sh build|run|test" >&2; exit 2 ;;
esac

# The packages of the arguments that are not installed, asked of dpkg in one call.
missing_of() {
    { dpkg-query -W -f='${Package}\t${Status}\n' "$@" 2>/dev/null || true; } | awk -F '\t' -v wanted="$*" '
        $2 ~ /ok installed$/ { installed[$1] = 1 }
        END {
            n = split(wanted, names, " ")
            for (i = 1; i <= n; i++) if (!(names[i] in installed)) print names[i]
        }'
}

# Prints why installing the packages would harm the host, or nothing when it would not.
harm_of() {
    local simulation touched
    if ! simulation=$(apt-get install -s --no-install-recommends "$@" 2>&1); then
        echo "apt kann sie nicht installieren: $(echo "$simulation" | grep '^E:' | head -1)"
        return
    fi
    touched=$(echo "$simulation" | sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ')
    if [ -n "$touched" ]; then
        echo "es würde entfernt: ${touched% }"
        return
    fi
    touched=$(echo "$simulation" | sed -n 's/^Inst \([^ ]*\).*/\1/p')
    [ -n "$touched" ] || return 0
    # shellcheck disable=SC2086 # one package name per word
    touched=$(apt-cache show --no-all-versions $touched 2>/dev/null | awk '
        /^Package:/ { name = $2 }
        /^Provides:.*mail-transport-agent/ { printf "%s ", name }')
    if [ -n "$touched" ]; then
        echo "ein Mailserver würde installiert oder ersetzt: ${touched% }"
    fi
}

# The process holding one of the package locks, as "NAME, PID N", or nothing. /proc/locks names
# a lock's file by device (major:minor in hex) and inode; dpkg's locks are fcntl locks, which
# flock(1) cannot wait for.
lock_holder() {
    local lock dev inode id
    for lock in $package_locks; do
        read -r dev inode < <(stat -L -c '%d %i' "$lock" 2>/dev/null) || continue
        id=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) \
            "$inode")
        awk -v id="$id" '$2 != "->" && $6 == id {
            comm = "?"; getline comm < ("/proc/" $5 "/comm"); print comm ", PID " $5; exit }' \
            /proc/locks
    done | head -1
}

wait_for_package_locks() {
    local holder
    holder=$(lock_holder)
    [ -n "$holder" ] || return 0
    echo "Ein anderer Paketmanager ($holder) ändert gerade Pakete; warte, bis er fertig ist" \
        "(Strg+C bricht ab) …"
    while [ -n "$(lock_holder)" ]; do
        sleep 1
    done
}

apt_get() {
    wait_for_package_locks
    DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

install_packages() {
    apt_get install -y --no-install-recommends "$@"
}

# A test service comes without a start at boot: the tests start their own on 127.0.0.1, and a
# machine that only runs tests should not serve mail filters after its next reboot.
keep_from_boot() {
    local service=${service_of[$1]:-}
    [ -n "$service" ] || return 0
    if update-rc.d "$service" disable > /dev/null 2>&1; then
        echo "$1 installiert, startet aber nicht beim Booten: die Tests starten ihren eigenen."
    else
        echo "$1 installiert; sein Start beim Booten ließ sich nicht abschalten" \
            "(update-rc.d $service disable)." >&2
    fi
}

left_out() {
    echo "$1 nicht installiert, die Tests damit werden übersprungen: $2."
}

mapfile -t missing < <(missing_of "${wanted[@]}")
optional_missing=()
if [ "$mode" = test ]; then
    mapfile -t optional_missing < <(missing_of "${optional_packages[@]}")
fi
# An optional package refused for a conflict stays refused until the machine changes: it does
# not make every run fetch the package lists again.
if [ ${#missing[@]} -eq 0 ] && [ ${#optional_missing[@]} -gt 0 ]; then
    installable=()
    for package in "${optional_missing[@]}"; do
        harm=$(harm_of "$package")
        case $harm in
            "" | "apt kann"*) installable+=("$package") ;;
            *) left_out "$package" "$harm" ;;
        esac
    done
    optional_missing=("${installable[@]}")
fi
if [ ${#missing[@]} -eq 0 ] && [ ${#optional_missing[@]} -eq 0 ]; then
    exit 0
fi

made_policy=no
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# No service starts while the build and test tools are installed.\nexit 101\n' \
        > "$policy"
    chmod 755 "$policy"
    made_policy=yes
fi
trap '[ "$made_policy" = yes ] && rm -f "$policy"' EXIT
# A policy of the machine's own stays; it must forbid starts as ours does (101: forbidden).
policy_answer=0
"$policy" greylist-install-deps start > /dev/null 2>&1 || policy_answer=$?
if [ "$policy_answer" -ne 101 ]; then
    echo "$policy erlaubt Dienststarts: nichts wird installiert." >&2
    exit 1
fi

apt_get update
if [ ${#missing[@]} -gt 0 ]; then
    harm=$(harm_of "${missing[@]}")
    if [ -n "$harm" ]; then
        echo "Nicht installiert (${missing[*]}): $harm." >&2
        exit 1
    fi
    install_packages "${missing[@]}"
fi
for package in "${optional_missing[@]}"; do
    harm=$(harm_of "$package")
    if [ -n "$harm" ]; then
        left_out "$package" "$harm"
        continue
    fi
    install_packages "$package"
    keep_from_boot "$package"
done
