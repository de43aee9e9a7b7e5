#!/usr/bin/env bash
# Builds the Debian package build-pkg/greylist_<version>_amd64.deb and checks it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=Release -DGREYLIST_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-pkg -j "$(nproc)"
(cd build-pkg && cpack -G DEB)
package=$(ls build-pkg/greylist_*_amd64.deb)
echo "== lintian $package"
lintian --no-tag-display-limit "$package" | tee build-pkg/lintian.txt
if grep -q '^E:' build-pkg/lintian.txt; then
    echo "lintian reports errors" >&2
    exit 1
fi
