# Sourced by the scripts: starts a private virtual X display when none is set
# (or when forced), and stops it on exit.
norvo_start_xvfb() {
    local force="${1:-}"
    if [ -n "${DISPLAY:-}" ] && [ -z "$force" ]; then
        return 0
    fi
    if ! command -v Xvfb >/dev/null 2>&1; then
        echo "Xvfb is not installed; X11 tests will be skipped" >&2
        unset DISPLAY
        return 0
    fi
    local n
    for n in $(seq 90 140); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
            NORVO_XVFB_PID=$!
            local i
            for i in $(seq 1 100); do
                [ -e "/tmp/.X11-unix/X$n" ] && break
                sleep 0.05
            done
            export DISPLAY=":$n"
            # Tests that change the display itself (gamma ramps) run only here.
            export NORVO_XVFB_DISPLAY=":$n"
            trap 'kill "$NORVO_XVFB_PID" 2>/dev/null || true' EXIT
            return 0
        fi
    done
    echo "no free display number for Xvfb" >&2
}
