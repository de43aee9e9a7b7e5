#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, each where it tells something:
# - the suites in the optimised build users get, warnings as errors, with the end-to-end tests
#   against private mail servers and the start under Xvfb (labels e2e and xvfb); the
#   benchmarks are built there so they cannot rot;
# - the same suites under AddressSanitizer and UndefinedBehaviorSanitizer at -O1, without the
#   e2e and xvfb labels (they test the servers' and the X server's side of the same binaries);
# - the parts of the core that run threads (list order, the run's lint) and the window's run on
#   its thread of its own (offscreen), under ThreadSanitizer;
# - a short run of every fuzz target (fuzz/run.sh SECONDS runs them longer);
# - the two Debian packages, checked by lintian and unpacked into scratch roots; greylist-cli's
#   first alone, as a machine without Qt's development packages builds it.
# The time of each step is shown at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
jobs=$(nproc)
# Every tree below, the package's and the fuzz targets' too, compiles through ccache.
if command -v ccache > /dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=$PWD
fi
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
export ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1

times=()
step() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    "$@"
    times+=("$(printf '%5d s  %s' $((SECONDS - start)) "$name")")
}
tests() {
    ctest --output-on-failure -j "$jobs" --timeout 600 --test-dir "$@"
}
build_optimised() {
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGREYLIST_WERROR=ON \
        -DGREYLIST_BENCH=ON
    cmake --build build-test -j "$jobs"
}
build_sanitized() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DGREYLIST_WERROR=ON -DCMAKE_CXX_FLAGS="$sanitizers" \
        -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
    cmake --build build-asan -j "$jobs"
}
# The suites of threaded_core_tests, and the window's tests (main_window_test: the run on its
# thread of its own; its test passes the suppressions for Qt's own libraries).
threads_sanitized() {
    CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DGREYLIST_GUI=ON -DGREYLIST_WERROR=ON \
        -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
    cmake --build build-tsan -j "$jobs" --target threaded_core_tests main_window_test
    tests build-tsan -R 'ListOrder|RunBoth|AsciiSortKey|LintWorker|WhitelistRun|WhitelistGuardRun|WhitelistTarget|main_window_test'
}
package() {
    # The CLI-only build compiles the core and the CLI that the full build then reuses.
    bash tests/package/cli_package_without_qt.sh
    bash scripts/package.sh
    xvfb-run -a -s "-screen 0 1024x768x24" \
        bash tests/package/installed_layout_test.sh build-pkg/greylist-cli_*_amd64.deb \
        build-pkg/greylist_*_amd64.deb
}

step "Build, optimised (RelWithDebInfo, benchmarks)" build_optimised
step "Tests" tests build-test
step "Build, AddressSanitizer + UndefinedBehaviorSanitizer" build_sanitized
step "Tests under the sanitizers (without e2e, xvfb)" tests build-asan -LE 'e2e|xvfb'
step "Threaded core and the window's run under ThreadSanitizer" threads_sanitized
step "Fuzz targets, ${FUZZ_SECONDS:-10} s each" bash fuzz/run.sh "${FUZZ_SECONDS:-10}"
step "Package" package
printf '%s\n' "${times[@]}"
