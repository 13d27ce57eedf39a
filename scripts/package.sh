#!/usr/bin/env bash
# Builds the Debian package norvo_<version>_amd64.deb from the install step
# (CPack, its dependencies computed by dpkg-shlibdeps) into the build
# folder (or $NORVO_PACKAGE_DIR) and checks it with lintian, when lintian is
# there.
# Prints the path of the package.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${NORVO_BUILD_DIR:-$root/build}"
[ -f "$build/build.ninja" ] || "$root/scripts/build.sh" >&2
cmake --build "$build" --parallel "$(nproc)" >&2
out="${NORVO_PACKAGE_DIR:-$build/package}"
# The package's own staging folder, so that two runs never share one.
(cd "$build" && cpack -G DEB -B "$out" >&2)
deb="$(ls -t "$out"/norvo_*_amd64.deb | head -n 1)"
if command -v lintian >/dev/null 2>&1; then
    # Errors fail the build; warnings are shown.
    lintian --fail-on error "$deb" >&2
fi
echo "$deb"
