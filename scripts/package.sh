#!/usr/bin/env bash
# Builds the two Debian packages, build-pkg/greylist-cli_<version>_amd64.deb (the command-line
# program, for servers) and build-pkg/greylist_<version>_amd64.deb (the window), and checks
# both with lintian: any error or warning fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's hardening flags, all of them (stack protector, fortified functions, read-only
# relocations bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DGREYLIST_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build build-pkg -j "$(nproc)"
rm -f build-pkg/*.deb
(cd build-pkg && cpack -G DEB)
status=0
for package in build-pkg/greylist-cli_*_amd64.deb build-pkg/greylist_*_amd64.deb; do
    echo "== lintian $package"
    report=build-pkg/lintian-$(basename "$package" .deb).txt
    lintian --tag-display-limit 0 "$package" | tee "$report"
    if grep -q '^[EW]:' "$report"; then
        echo "lintian reports errors or warnings on $package" >&2
        status=1
    fi
done
exit $status
