#!/usr/bin/env bash
# Builds the two Debian packages, build-pkg/greylist-cli_<version>_amd64.deb (the command-line
# program, for servers) and build-pkg/greylist_<version>_amd64.deb (the window), and checks
# both with lintian: any error or warning fails.
#   package.sh             both packages; needs Qt's development packages
#   package.sh --cli-only  greylist-cli alone, on a machine without Qt: the window is not
#                          configured and Qt is not looked for
# Build dependencies: build-essential cmake pkg-config libicu-dev libpsl-dev zlib1g-dev publicsuffix
# libcurl4-openssl-dev libexpat1-dev, for the window qt6-base-dev libgl-dev; for the packages
# dpkg-dev file lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in
    "") gui=ON packages=(greylist-cli greylist) ;;
    --cli-only) gui=OFF packages=(greylist-cli) ;;
    *) echo "Aufruf: package.sh [--cli-only]" >&2; exit 2 ;;
esac
# Debian's hardening flags, all of them (stack protector, fortified functions, read-only
# relocations bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Both builds share build-pkg: the core and the CLI are compiled once for either.
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DGREYLIST_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DGREYLIST_GUI=$gui \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build build-pkg -j "$(nproc)"
rm -f build-pkg/*.deb
(cd build-pkg && cpack -G DEB)
status=0
for name in "${packages[@]}"; do
    package=$(echo build-pkg/"${name}"_*_amd64.deb)
    echo "== lintian $package"
    report=build-pkg/lintian-$(basename "$package" .deb).txt
    lintian --tag-display-limit 0 "$package" | tee "$report"
    if grep -q '^[EW]:' "$report"; then
        echo "lintian reports errors or warnings on $package" >&2
        status=1
    fi
done
exit $status
