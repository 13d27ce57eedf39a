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
if [ -n "${NORVO_XVFB_PID:-}" ]; then
    echo "No display was set: norvo runs on the virtual X display $DISPLAY (Xvfb, process $NORVO_XVFB_PID)," \
         "stopped when norvo ends. Look at it with: DISPLAY=$DISPLAY import -window root screen.png" >&2
fi
"$root/build/bin/norvo" "$@"
