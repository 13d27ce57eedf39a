#!/usr/bin/env bash
# Installs the suite into a prefix, makes the prefix read-only and runs the
# main program twice as an ordinary user (as root: the unprivileged user
# "nobody", by setpriv) with a home of its own under the X server of the
# test run. The first start changes a setting and quits; the second start
# finds the setting. Nothing may be written below the prefix, everything the
# program writes lands in the user's XDG folders, and the first start makes
# the desktop shortcut. Last, files an older version left below a writable
# install folder move to the user's folders. The desktop shortcut has its
# TryExec, and the search program's windows the class of its menu entry.
#
#   installed_suite.sh <build folder> <norvo_test_quit_request>
set -euo pipefail
build="$1"
quit_tool="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (desktop-file-utils)"

root="$(mktemp -d)"
cleanup() {
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
    [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null || true
    chmod -R u+w "$root" 2>/dev/null || true
    [ -n "${NORVO_KEEP_TEST_ROOT:-}" ] && echo "kept $root" >&2 || rm -rf "$root"
}
trap cleanup EXIT
chmod 755 "$root"
prefix="$root/prefix"
home="$root/home"
run="$root/run"

(umask 022 && cmake --install "$build" --prefix "$prefix" >"$root/install.log") || { cat "$root/install.log"; fail "install"; }

# The installed files.
expected=(bin/norvo bin/norvoSearch
          lib/norvo/norvo lib/norvo/norvoSearch lib/norvo/updater lib/norvo/Uninstall lib/norvo/regsvr32
          lib/norvo/NorvoMenuShellExtension_1.4.so lib/norvo/Uninstall.xml lib/norvo/Uninstall-Default.xml
          share/applications/norvo.desktop share/applications/norvoSearch.desktop
          share/icons/hicolor/scalable/apps/norvo.svg)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/norvo.png")
done
for f in "${expected[@]}"; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
[ "$(readlink -f "$prefix/bin/norvo")" = "$prefix/lib/norvo/norvo" ] || fail "bin/norvo does not lead to the program"
desktop-file-validate "$prefix/share/applications/norvo.desktop" "$prefix/share/applications/norvoSearch.desktop" \
    || fail "desktop entries"
grep -qx "Exec=$prefix/bin/norvo" "$prefix/share/applications/norvo.desktop" || fail "Exec of norvo.desktop"

# An ordinary user with a home of its own.
mkdir -p "$home/Desktop" "$run"
chmod 700 "$run"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$home" "$run"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
# No index build of the search program, no usage events to the maker's server.
config="$home/.config/norvo"
"${as_user[@]}" mkdir -p "$config"
printf '[Generals]\nAutoInitSearchIndex=false\n[Server]\nApiHost=127.0.0.1:9\n' \
    | "${as_user[@]}" tee "$config/settings.ini" >/dev/null

# What an older version left below the install folder: not the user's to
# move while the folder is read-only.
mkdir -p "$prefix/lib/norvo/data"
printf 'old database' >"$prefix/lib/norvo/data/old-version.db"
chmod -R a-w "$prefix"
snapshot() { find "$prefix" -printf '%P %m %s %T@\n' | sort; }
before="$(snapshot)"

# The programs paint no OpenGL: without the xcb plugin's GL probe no Mesa
# driver is loaded and unloaded again, whose allocations the leak checker of
# a sanitizer build would report; the GUI tests of the suite run without it too.
# The user's session bus is one of the test's own, which starts no service of
# the machine: without one a program would start (autolaunch) a bus that
# leaves its address in the home.
bus="$("${as_user[@]}" dbus-daemon --config-file="$build/tests/support/session-bus.conf" --fork \
    --print-address=1 --print-pid=1)" || fail "no session bus"
bus_address="$(sed -n 1p <<<"$bus")"
bus_pid="$(sed -n 2p <<<"$bus")"
user_env=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$run" DISPLAY="$DISPLAY"
          DBUS_SESSION_BUS_ADDRESS="$bus_address"
          QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none LANG=C.UTF-8 TMPDIR="$run")

# Starts norvo as the user, quits it the way the uninstaller does and waits
# for its end; the exit code must be 0.
run_norvo() {
    "${as_user[@]}" "${user_env[@]}" "$prefix/bin/norvo" "$@" >"$root/norvo.log" 2>&1 &
    pid=$!
    if ! "${as_user[@]}" "${user_env[@]}" "$quit_tool" "$pid"; then
        cat "$root/norvo.log" >&2
        fail "norvo $* did not come up"
    fi
    local rc=0
    wait "$pid" || rc=$?
    pid=""
    [ "$rc" -eq 0 ] || { cat "$root/norvo.log" >&2; fail "norvo $* ended with $rc"; }
}

# First start: the organiser switched on from the command line, a setting.
run_norvo DesktopManager=Enable
grep -q '^Enable=true' "$config/settings.ini" || fail "the first start did not keep Desktop/Enable"
[ -f "$home/Desktop/诺沃宝盒.desktop" ] || fail "no desktop shortcut after the first start"
grep -q "AppPath=$prefix/lib/norvo" -r "$config/registry" || fail "the installation is not recorded for the user"
# The suite's folders and files are the user's alone, also the settings file
# made before the first start with the umask's 0644.
for f in "$config" "$config/settings.ini" "$config/registry" "$home/.local/share/norvo" \
         "$home/.local/share/norvo/desktopmgr"; do
    [ "$(stat -c %a "$f")" = 700 ] || [ "$(stat -c %a "$f")" = 600 ] || fail "$f is open to others: $(stat -c %a "$f")"
done
while IFS= read -r f; do
    fail "open to others: $f"
done < <(find "$home/.config/norvo" "$home/.local/share/norvo" -perm /077 ! -type l)

# The desktop shortcut is skipped once the program is removed.
grep -qx "TryExec=$prefix/bin/norvo" "$home/Desktop/诺沃宝盒.desktop" || fail "no TryExec in the desktop shortcut"

# Second start without arguments: the setting holds.
run_norvo
grep -q '^Enable=true' "$config/settings.ini" || fail "the setting did not hold"

# The search program's windows carry the class its menu entry names (for
# the instance and the class alike), in plain ASCII.
window_classes() {
    local w
    # The whole tree: a window manager puts the program's windows into frames of its own.
    for w in $(xwininfo -root -tree 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
        [ "$(xprop -id "$w" _NET_WM_PID 2>/dev/null | awk '{print $3}')" = "$1" ] || continue
        xprop -id "$w" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS([A-Z_]*) = //p'
    done
}
wm_class="$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/norvoSearch.desktop")"
[ "$wm_class" = norvoSearch ] || fail "StartupWMClass of norvoSearch.desktop: $wm_class"
"${as_user[@]}" "${user_env[@]}" "$prefix/bin/norvoSearch" >"$root/search.log" 2>&1 &
pid=$!
classes=""
for _ in $(seq 1 600); do
    classes="$(window_classes "$pid")"
    [ -n "$classes" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
[ -n "$classes" ] || { cat "$root/search.log" >&2; fail "no window of norvoSearch"; }
others="$(grep -vxF "\"$wm_class\", \"$wm_class\"" <<<"$classes" || true)"
[ -z "$others" ] || fail "WM_CLASS of norvoSearch's windows: $classes"

[ "$(snapshot)" = "$before" ] || { diff <(echo "$before") <(snapshot) >&2 || true; fail "something was written below the prefix"; }
# An older version's files below an install folder the user may write move
# to the user's folders at the next start.
chmod -R u+w "$prefix"
programs="$prefix/lib/norvo"
mkdir -p "$programs/cache/desktopmgr"
printf '[Generals]\nName=old\n' >"$programs/cache/desktopmgr/desktop_custom_7.ini"
printf 'old log\r\n' >"$programs/cache/updater.log"
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$programs"
run_norvo
[ ! -e "$programs/cache" ] || fail "the old cache folder is still there: $(find "$programs/cache")"
grep -q '^Name=old' "$home/.local/share/norvo/desktopmgr/desktop_custom_7.ini" || fail "the old partition file did not move"
[ "$(cat "$home/.local/state/norvo/updater.log")" = $'old log\r' ] || fail "the old log did not move to the state folder"
[ "$(cat "$home/.local/share/norvo/old-version.db")" = "old database" ] || fail "the old data file did not move"

# The partition folder of earlier versions, in the cache, moves to the data
# folder at the next start, with the paths its files name.
old_parts="$home/.cache/norvo/desktopmgr"
new_parts="$home/.local/share/norvo/desktopmgr"
"${as_user[@]}" mkdir -p "$old_parts"
printf '[Generals]\nName=cached\nJsonPath=%s/desktop_custom_7.json\n' "$old_parts" \
    | "${as_user[@]}" tee "$old_parts/desktop_custom_9.ini" >/dev/null
printf 'kept\n' | "${as_user[@]}" tee "$old_parts/desktop_todo_13800000000.json.broken" >/dev/null
rm -f "$new_parts/desktop_custom_9.ini"
run_norvo
[ ! -e "$old_parts" ] || fail "the old partition folder is still there: $(find "$old_parts")"
grep -qx "JsonPath=$new_parts/desktop_custom_7.json" "$new_parts/desktop_custom_9.ini" \
    || fail "the moved partition file names the old folder: $(cat "$new_parts/desktop_custom_9.ini")"
[ "$(cat "$new_parts/desktop_todo_13800000000.json.broken")" = kept ] || fail "the to-do copy did not move"
[ "$(stat -c %a "$new_parts/desktop_custom_9.ini")" = 600 ] || fail "the moved partition file is open to others"

# The user's state went to the XDG folders, nowhere else in the home.
stray="$(cd "$home" && find . -mindepth 1 -maxdepth 2 ! -path './.config*' ! -path './.cache*' ! -path './.local*' ! -path './Desktop*')"
[ -z "$stray" ] || fail "written outside the XDG folders: $stray"
echo "installed suite: OK"
