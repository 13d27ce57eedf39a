# Sourced by the scripts: starts a private virtual X display when none is set
# (or when forced), and stops it on exit.

# Runs Xvfb on display number $1 and waits for its socket. -noreset: a server
# whose last client left resets, and refuses the connections that come while
# it does; X11 tests take turns, so the next one would often meet that.
norvo_run_xvfb() {
    Xvfb ":$1" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    NORVO_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$1" ] && break
        sleep 0.05
    done
}

# Replaces the private display by a fresh one of the same number, so that
# nothing a run left on the server (properties, selections, windows) meets
# the next run.
norvo_restart_xvfb() {
    [ -n "${NORVO_XVFB_PID:-}" ] || return 0
    local n="${NORVO_XVFB_DISPLAY#:}"
    kill "$NORVO_XVFB_PID" 2>/dev/null || true
    wait "$NORVO_XVFB_PID" 2>/dev/null || true
    local i
    for i in $(seq 1 100); do
        [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] && break
        sleep 0.05
    done
    norvo_run_xvfb "$n"
}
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
            norvo_run_xvfb "$n"
            export DISPLAY=":$n"
            # Tests that change the display itself (gamma ramps) run only here.
            export NORVO_XVFB_DISPLAY=":$n"
            trap 'kill "$NORVO_XVFB_PID" 2>/dev/null || true' EXIT
            return 0
        fi
    done
    echo "no free display number for Xvfb" >&2
}

# Starts openbox on $DISPLAY with no key or mouse bindings of its own (its
# default ones would take the keys that the hot-key tests grab), waits until
# it manages the screen, and stops it on exit. Returns 1 when openbox is not
# installed or does not come up.
norvo_start_openbox() {
    if [ -z "${DISPLAY:-}" ] || ! command -v openbox >/dev/null 2>&1; then
        echo "openbox is not installed; the X11 tests do not run under a window manager" >&2
        return 1
    fi
    NORVO_OPENBOX_DIR="$(mktemp -d)"
    cat >"$NORVO_OPENBOX_DIR/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard></keyboard>
  <mouse></mouse>
  <desktops><number>1</number></desktops>
</openbox_config>
XML
    openbox --config-file "$NORVO_OPENBOX_DIR/rc.xml" >/dev/null 2>&1 &
    NORVO_OPENBOX_PID=$!
    trap 'kill "$NORVO_OPENBOX_PID" 2>/dev/null || true; kill "${NORVO_XVFB_PID:-}" 2>/dev/null || true; rm -rf "$NORVO_OPENBOX_DIR"' EXIT
    local i
    for i in $(seq 1 100); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
            return 0
        fi
        sleep 0.05
    done
    echo "openbox did not come up" >&2
    return 1
}
