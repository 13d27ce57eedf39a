#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh (lintian errors fail it)
# and checks its file list and dependencies.
#
#   debian_package.sh <source folder> <build folder>
set -euo pipefail
source="$1"
build="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "no cpack/dpkg-deb: skipped"; exit 77; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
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
for lib in libqt5widgets5 libqt5network5 libcurl4 libsqlite3-0 libxcb1; do
    grep -q "$lib" <<<"$depends" || fail "no dependency on $lib: $depends"
done
echo "package: OK ($deb)"
