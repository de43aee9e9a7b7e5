#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing (run as root):
#   install-deps.sh run    what building and running the window needs;
#   install-deps.sh test   that, plus the tools of the tests and of the package check.
# It never harms the host: every group of packages is first simulated, and a group whose
# installation would remove an installed package or bring in a mail transport is refused.
# Service starts are forbidden while apt runs, so no service is started, stopped or restarted;
# the test services (postgrey, redis, rspamd, nginx) and systemd are left out, with a note,
# where they would conflict with what is installed. Postfix, Exim and policyd-spf (which depends
# on Postfix) are never installed: the end-to-end tests run them from packages unpacked into a
# scratch folder.
set -euo pipefail
mode=${1:-run}

build_packages=(
    build-essential cmake pkg-config
    libicu-dev libpsl-dev zlib1g-dev publicsuffix libcurl4-openssl-dev libexpat1-dev
    qt6-base-dev qt6-translations-l10n libgl-dev
)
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
    dpkg-dev file lintian man-db bash-completion
    # What the unpacked Postfix and Exim (light, and heavy with SPF) link to, besides their own
    # packages.
    libdb5.3 libsasl2-2 libnsl2 libssl3 libicu72 libgnutls30 libgnutls-dane0 libidn12
    libidn2-0 libpcre2-8-0 libcrypt1 netbase
    libspf2-2 libmariadb3 libldap-2.5-0 libperl5.36 libpq5 libsqlite3-0 libpam0g
)
# Each installed only where it conflicts with nothing installed; the tests that need one
# skip without it.
optional_packages=(postgrey redis-server rspamd nginx-light systemd)

# Where invoke-rc.d and deb-systemd-invoke ask whether a service may be started.
policy=${POLICY_RC_D:-/usr/sbin/policy-rc.d}

case $mode in
    run) wanted=("${build_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
    *) echo "Aufruf: install-deps.sh run|test" >&2; exit 2 ;;
esac

missing_of() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'ok installed' \
            || echo "$package"
    done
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

install_packages() {
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"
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

apt-get update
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
done
