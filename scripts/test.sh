#!/usr/bin/env bash
# Sets up this machine, builds everything and runs the whole test suite.
# Widget tests run on Qt's offscreen platform; the X11 tests on a private Xvfb,
# once on the bare server and once more under a window manager (openbox).
#   scripts/test.sh [--sanitize] [ctest arguments...]
# --sanitize builds into build-asan/ with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the suite there: the first report ends
# the test that met it. Other arguments go to ctest (for example -R Registry).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NORVO_BUILD_DIR:-$root/build}"
if [ "${1:-}" = "--sanitize" ]; then
    shift
    export NORVO_SANITIZE=address,undefined
    build="${NORVO_BUILD_DIR:-$root/build-asan}"
    export NORVO_BUILD_DIR="$build"
fi
"$root/scripts/install-deps.sh"
# Includes between libraries keep to the map in docs/architecture.md, and
# every C++ file to the project's .clang-format.
"$root/scripts/check-layering.py" --format
"$root/scripts/build.sh"
# shellcheck source=xvfb.sh
. "$root/scripts/xvfb.sh"
norvo_start_xvfb force
export QT_QPA_PLATFORM=offscreen
cd "$build"
# The suite runs under a session bus of its own, which starts no service of
# the machine (tests/support/session-bus.conf.in); the tests and the programs
# they start take it for theirs by NORVO_TEST_SESSION_BUS. No test reaches
# the machine's bus or has one started for it.
norvo_ctest() {
    dbus-run-session --config-file="$build/tests/support/session-bus.conf" -- \
        bash -c 'NORVO_TEST_SESSION_BUS="$DBUS_SESSION_BUS_ADDRESS" exec ctest "$@"' ctest \
        --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
}
norvo_ctest "$@"
norvo_restart_xvfb
if norvo_start_openbox; then
    echo "The X11 tests again, under openbox"
    norvo_ctest -L x11 "$@"
fi
