#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the program (run as root).
set -euo pipefail
packages=(
    build-essential cmake pkg-config
    libicu-dev
    googletest libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    qt6-base-dev qt6-translations-l10n libgl-dev
    xvfb xauth xdotool fonts-dejavu-core desktop-file-utils
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
