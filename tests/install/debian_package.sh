#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh (lintian errors fail it)
# and checks its file list, its dependencies (the libraries, a CJK font, Qt's
# translations), lintian's report, the menu entries (TryExec, so that a copy
# left on a desktop is skipped once the package is gone), and its unpacked
# files in a root of their own: the packaged uninstaller, started from
# /usr/lib/norvo (that root's usr/lib laid over /usr/lib in a mount namespace
# of its own), says that the package manager removes the suite and removes
# nothing, neither a file of the package nor one of the user's.
#
#   debian_package.sh <source folder> <build folder>
set -euo pipefail
source="$1"
build="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "no cpack/dpkg-deb: skipped"; exit 77; }

out="$(mktemp -d)"
cleanup() {
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
    chmod -R u+rwX "$out" 2>/dev/null || true
    rm -rf "$out"
}
trap cleanup EXIT
deb="$(NORVO_BUILD_DIR="$build" NORVO_PACKAGE_DIR="$out" "$source/scripts/package.sh")" || fail "package.sh"
case "$(basename "$deb")" in
norvo_*_amd64.deb) ;;
*) fail "unexpected package name $deb" ;;
esac

list="$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')"
for f in /usr/bin/norvo /usr/bin/norvoSearch /usr/lib/norvo/norvo /usr/lib/norvo/norvoSearch /usr/lib/norvo/updater \
         /usr/lib/norvo/Uninstall /usr/lib/norvo/regsvr32 /usr/lib/norvo/NorvoMenuShellExtension_1.4.so \
         /usr/lib/norvo/Uninstall.xml /usr/lib/norvo/Uninstall-Default.xml \
         /usr/share/applications/norvo.desktop /usr/share/applications/norvoSearch.desktop \
         /usr/share/icons/hicolor/scalable/apps/norvo.svg /usr/share/icons/hicolor/256x256/apps/norvo.png \
         /usr/share/icons/hicolor/16x16/apps/norvo.png /usr/share/doc/norvo/copyright /usr/share/doc/norvo/changelog.gz; do
    grep -qx "$f" <<<"$list" || fail "not in the package: $f"
done
# Everything below /usr, nothing of a build or a home.
outside="$(grep -v '^/usr/' <<<"$list" | grep -vx '/' || true)"
[ -z "$outside" ] || fail "outside /usr: $outside"
! grep -q "$build\|/root\|/home" <<<"$list" || fail "a build or home path in the package"
# The Exec lines name the installed programs.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/norvo.desktop | grep -qx 'Exec=/usr/bin/norvo' \
    || fail "Exec of norvo.desktop"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt5widgets5 libqt5network5 libcurl4 libsqlite3-0 libxcb1 xdg-utils qttranslations5-l10n; do
    grep -q "$lib" <<<"$depends" || fail "no dependency on $lib: $depends"
done
grep -qF 'fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei' <<<"$depends" || fail "no CJK font: $depends"

# No maintainer script: the shell extension is no library of the linker.
scripts="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -vx 'control\|md5sums' | grep . || true)"
[ -z "$scripts" ] || fail "maintainer scripts in the package: $scripts"
# lintian's report: no error, no warning but the hardening that only the
# package's own build folder has (scripts/package.sh).
if [ -f "$out/lintian.txt" ]; then
    flagged="$(grep -E '^[EW]: ' "$out/lintian.txt" | grep -vE ' hardening-no-(bindnow|fortify-functions) ' || true)"
    [ -z "$flagged" ] || fail "lintian: $flagged"
fi

# Unpacked into a root of its own.
sandbox="$out/root"
dpkg-deb -x "$deb" "$sandbox"
for entry in norvo norvoSearch; do
    file="$sandbox/usr/share/applications/$entry.desktop"
    grep -qx "TryExec=/usr/bin/$entry" "$file" || fail "no TryExec in $entry.desktop"
    [ -L "$sandbox/usr/bin/$entry" ] || fail "TryExec of $entry.desktop names no file of the package"
done

# The user's own folders and entries, as the programs leave them.
home="$out/home"
run="$out/run"
mkdir -p "$home/.config/norvo" "$home/.local/share/norvo" "$home/.config/autostart" "$home/Desktop" "$run"
chmod 700 "$run"
printf '[Generals]\nAutoInitSearchIndex=false\n' >"$home/.config/norvo/settings.ini"
printf 'to-dos' >"$home/.local/share/norvo/todo.db"
cp "$sandbox/usr/share/applications/norvo.desktop" "$home/Desktop/诺沃宝盒.desktop"
printf '[Desktop Entry]\nType=Application\nTryExec=/usr/lib/norvo/norvo\nExec=/usr/lib/norvo/norvo auto\n' \
    >"$home/.config/autostart/norvo.desktop"
snapshot() { (cd "$sandbox" && find . -printf '%P %m %s\n' | sort) && (cd "$home" && find . -printf '%P %s\n' | sort); }
before="$(snapshot)"

if [ "$(id -u)" -eq 0 ]; then
    namespace=(unshare --mount --propagation private)
else
    namespace=(unshare --map-root-user --mount)
fi
work="$out/overlay-work"
mkdir -p "$work"
# The root's usr/lib over /usr/lib, writable where the file system allows,
# so that a removal would reach the unpacked files.
lay_over='mount -t overlay overlay -o "lowerdir=/usr/lib,upperdir=$1/usr/lib,workdir=$2" /usr/lib 2>/dev/null \
    || mount -t overlay overlay -o "lowerdir=$1/usr/lib:/usr/lib" /usr/lib || exit 77'
if ! "${namespace[@]}" sh -c "$lay_over"' && [ -x /usr/lib/norvo/Uninstall ]' sh "$sandbox" "$work"; then
    echo "package: OK ($deb); the packaged uninstaller was not started: no mount namespace"
    exit 0
fi
rm -rf "$work" && mkdir -p "$work"
"${namespace[@]}" sh -c "$lay_over"' && shift 2 && exec "$@"' sh "$sandbox" "$work" \
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$run" TMPDIR="$run" LANG=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen /usr/lib/norvo/Uninstall >"$out/uninstall.log" 2>&1 &
pid=$!
said=""
for _ in $(seq 1 600); do
    grep -q 'nothing is removed: 本机的诺沃宝盒由系统的软件包管理器安装，请通过软件包管理器（如 apt）卸载。' \
        "$out/uninstall.log" && said=1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
[ -n "$said" ] || { cat "$out/uninstall.log" >&2; fail "the packaged uninstaller did not say that the package manager removes the suite"; }
[ "$(snapshot)" = "$before" ] || { diff <(echo "$before") <(snapshot) >&2 || true; fail "the packaged uninstaller removed something"; }
echo "package: OK ($deb)"
