#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the suites with warnings as
# errors (the end-to-end test against a private Postfix and postgrey among them), the same
# suites under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of every fuzz
# target, and the two Debian packages, checked by lintian and unpacked into scratch roots.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
jobs=$(nproc)
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DGREYLIST_WERROR=ON
cmake --build build-test -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGREYLIST_WERROR=ON \
    -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
cmake --build build-asan -j "$jobs"

bash fuzz/run.sh "${FUZZ_SECONDS:-60}"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
echo "== Tests"
ctest --test-dir build-test --output-on-failure -j "$jobs"
echo "== Package"
bash scripts/package.sh
xvfb-run -a -s "-screen 0 1024x768x24" \
    bash tests/package/installed_layout_test.sh build-pkg/greylist-cli_*_amd64.deb \
    build-pkg/greylist_*_amd64.deb
