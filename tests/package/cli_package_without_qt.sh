#!/usr/bin/env bash
# Builds the package greylist-cli alone as a server without Qt's development packages would:
# in a private mount namespace (nothing of the machine changes) Qt's CMake files and headers are
# hidden under empty folders, then `package.sh --cli-only` configures, builds and packages
# greylist-cli and lintian checks it.
# usage: cli_package_without_qt.sh (from anywhere; run as root, like the test command)
set -euo pipefail
cd "$(dirname "$0")/../.."
qt_development=(/usr/lib/*-linux-gnu/cmake/Qt6* /usr/include/*-linux-gnu/qt6)
unshare --mount --propagation private bash -c '
    set -euo pipefail
    for folder in "$@"; do
        [ -e "$folder" ] && mount -t tmpfs -o ro,size=4k qt-hidden "$folder"
    done
    if ls /usr/lib/*-linux-gnu/cmake/Qt6/*.cmake > /dev/null 2>&1; then
        echo "Qt 6 is still visible" >&2
        exit 1
    fi
    exec bash scripts/package.sh --cli-only
' hide-qt "${qt_development[@]}"
