#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run, package and test the program (run as
# root). Postfix and postgrey are installed for the end-to-end test only: they are preseeded to
# "No configuration", their system services are kept from starting, and nothing under
# /etc/postfix is written by this script.
set -euo pipefail
packages=(
    build-essential cmake pkg-config
    libicu-dev
    googletest libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    qt6-base-dev qt6-translations-l10n libgl-dev
    xvfb xauth xdotool fonts-dejavu-core desktop-file-utils
    postfix postgrey swaks python3
    dpkg-dev file lintian help2man appstream man-db
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "postfix postfix/main_mailer_type select No configuration" | debconf-set-selections
# Keep the system-wide mail services from starting while they are installed.
policy=/usr/sbin/policy-rc.d
made_policy=no
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy"
    chmod 755 "$policy"
    made_policy=yes
fi
trap '[ "$made_policy" = yes ] && rm -f "$policy"' EXIT

apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"

# Where an init system started them anyway, stop them again; the tests run private instances.
for service in postfix postgrey; do
    if command -v systemctl > /dev/null && systemctl is-active --quiet "$service" 2> /dev/null; then
        systemctl stop "$service" || true
        systemctl disable "$service" 2> /dev/null || true
    fi
done
