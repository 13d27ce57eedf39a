#!/usr/bin/env bash
# Sets up this machine, builds the suite and starts the desktop organiser.
# Arguments are passed to norvo. Without a display a virtual one is started.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
# shellcheck source=xvfb.sh
. "$root/scripts/xvfb.sh"
norvo_start_xvfb
"$root/build/bin/norvo" "$@"
