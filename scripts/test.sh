#!/usr/bin/env bash
# Sets up this machine, builds everything and runs the whole test suite.
# Widget tests run on Qt's offscreen platform; the X11 tests on a private Xvfb.
# Extra arguments go to ctest (for example -R Registry).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
# Includes between libraries keep to the map in docs/architecture.md.
"$root/scripts/check-layering.py"
"$root/scripts/build.sh"
# shellcheck source=xvfb.sh
. "$root/scripts/xvfb.sh"
norvo_start_xvfb force
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
